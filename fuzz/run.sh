#!/usr/bin/env bash
# fuzz/run.sh SECONDS [JOBS] -- build sq_stack for fuzzing (fuzz/build.sh) and
# fuzz its standard input with AFL++ for SECONDS: one instance on the plain
# build and, with JOBS of 2 or more (the default is 2), one on the sanitizer
# build, the rest on the plain build again. Starts from fuzz/seeds and
# fuzz/corpus; findings go to build-h-fuzz/findings-TIME (override the folder
# with SQ_STACK_FUZZ_BUILD). Prints the figures at the end.
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [JOBS]}
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${SQ_STACK_FUZZ_BUILD:-$root/build-h-fuzz}
"$root/fuzz/build.sh" "$dir" > /dev/null

out=$dir/findings-$(date +%Y%m%d-%H%M%S)
seeds=$dir/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$out"
cp "$root"/fuzz/seeds/* "$seeds"/
if [ -d "$root/fuzz/corpus" ]; then cp "$root"/fuzz/corpus/* "$seeds"/; fi

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
# Start one instance: its name, the build it runs, and afl-fuzz's role flag.
start() {
  afl-fuzz -i "$seeds" -o "$out" -x "$root/fuzz/dict.txt" -V "$seconds" -t 1000 "$3" "$1" \
    -- "$dir/$2/program/sq_stack" > "$out/$1.log" 2>&1 &
}
start main plain -M
for ((i = 1; i < jobs; i++)); do
  if [ "$i" -eq 1 ]; then start asan asan -S; else start "plain$i" plain -S; fi
done
wait

echo "findings: $out"
for stats in "$out"/*/fuzzer_stats; do
  echo "== $(basename "$(dirname "$stats")")"
  grep -E '^(run_time|execs_done|execs_per_sec|corpus_count|saved_crashes|saved_hangs|edges_found|bitmap_cvg) ' "$stats"
done

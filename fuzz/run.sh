#!/usr/bin/env bash
# fuzz/run.sh SECONDS [JOBS] -- build sq_stack for fuzzing (fuzz/build.sh) and
# fuzz its standard input with AFL++ for SECONDS: one instance on the plain
# build and, with JOBS of 2 or more (the default is 2), one on the sanitizer
# build, the rest on the plain build again. Starts from fuzz/seeds and
# fuzz/corpus; findings go to build-h-fuzz/findings-TIME (override the folder
# with SQ_STACK_FUZZ_BUILD). Says where the logs and findings go when it
# starts, shows each instance's progress while it runs, and prints the
# figures at the end; exits with 1, naming each, when an instance failed or
# was killed.
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [JOBS]}
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${SQ_STACK_FUZZ_BUILD:-$root/build-h-fuzz}
echo "fuzz/run.sh: building in $dir (the build's logs: $dir/plain.log, $dir/asan.log)"
"$root/fuzz/build.sh" "$dir" > /dev/null

out=$dir/findings-$(date +%Y%m%d-%H%M%S)
seeds=$dir/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$out"
cp "$root"/fuzz/seeds/* "$seeds"/
if [ -d "$root/fuzz/corpus" ]; then cp "$root"/fuzz/corpus/* "$seeds"/; fi

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
# Start one instance: its name, the build it runs, and afl-fuzz's role flag.
# Its name and process id go into 'names' and 'pids'.
names=()
pids=()
start() {
  afl-fuzz -i "$seeds" -o "$out" -x "$root/fuzz/dict.txt" -V "$seconds" -t 1000 "$3" "$1" \
    -- "$dir/$2/program/sq_stack" > "$out/$1.log" 2>&1 &
  names+=("$1")
  pids+=($!)
}
start main plain -M
for ((i = 1; i < jobs; i++)); do
  if [ "$i" -eq 1 ]; then start asan asan -S; else start "plain$i" plain -S; fi
done
echo "fuzz/run.sh: ${#names[@]} instances (${names[*]}) for $seconds s"
echo "  each one's log:  $out/NAME.log"
echo "  what it finds:   $out/NAME/crashes and $out/NAME/hangs"

# Every minute (more often in a short run), a line for each instance: the
# inputs in its queue and what it has found, counted in its folders, which
# afl-fuzz fills as it goes.
interval=$((seconds / 10 < 60 ? (seconds / 10 > 5 ? seconds / 10 : 5) : 60))
began=$(date +%s)
count() { find "$1" -maxdepth 1 -type f -name 'id:*' 2>/dev/null | wc -l; }
progress() {
  while sleep "$interval"; do
    for name in "${names[@]}"; do
      echo "fuzz/run.sh: $(($(date +%s) - began)) s of $seconds s, $name:" \
        "$(count "$out/$name/queue") inputs, $(count "$out/$name/crashes") crashes," \
        "$(count "$out/$name/hangs") hangs"
    done
  done
}
progress &
progress_pid=$!
trap 'kill "$progress_pid" 2>/dev/null || true' EXIT

# Each instance's own exit status: one that failed or was killed is named.
failed=()
for i in "${!pids[@]}"; do
  name=${names[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -gt 128 ]; then
    echo "fuzz/run.sh: instance $name was killed by signal $((status - 128)) (log: $out/$name.log)" >&2
    failed+=("$name")
  elif [ "$status" -ne 0 ]; then
    echo "fuzz/run.sh: instance $name failed with exit status $status (log: $out/$name.log)" >&2
    failed+=("$name")
  elif grep -q 'Testing aborted by user' "$out/$name.log"; then
    # afl-fuzz stopped by SIGTERM, SIGINT or SIGHUP still exits with 0; the
    # end of its time it reports as "aborted programmatically" instead.
    echo "fuzz/run.sh: instance $name was stopped by a signal before its time (log: $out/$name.log)" >&2
    failed+=("$name")
  fi
done

kill "$progress_pid" 2>/dev/null || true
echo "findings: $out"
for stats in "$out"/*/fuzzer_stats; do
  [ -f "$stats" ] || continue
  echo "== $(basename "$(dirname "$stats")")"
  grep -E '^(run_time|execs_done|execs_per_sec|corpus_count|saved_crashes|saved_hangs|edges_found|bitmap_cvg) ' "$stats" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz/run.sh: FAILED: ${failed[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# fuzz/minimize.sh FINDINGS -- after fuzz/run.sh: gather the queues of every
# instance in FINDINGS (a build-h-fuzz/findings-TIME folder) and the
# committed corpus, keep the smallest set of inputs that reaches the same
# edges (afl-cmin -e), and put it in fuzz/corpus in place of the old one,
# numbered smallest first: this REPLACES the committed fuzz/corpus (it says
# so, with the counts before and after; git shows the change, and
# `git checkout fuzz/corpus` takes it back). The old inputs are among those
# minimized, so no edge they reached is lost. The corpus replay test
# (tests/pipes/corpus_replay_test.py) runs them in CI.
set -euo pipefail
findings=${1:?usage: fuzz/minimize.sh FINDINGS}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${SQ_STACK_FUZZ_BUILD:-$root/build-h-fuzz}
"$root/fuzz/build.sh" "$dir" > /dev/null

all=$dir/cmin-in
small=$dir/cmin-out
rm -rf "$all" "$small"
mkdir -p "$all"
n=0
for file in "$findings"/*/queue/id:* "$root"/fuzz/corpus/*; do
  [ -f "$file" ] || continue
  n=$((n + 1))
  cp "$file" "$all/$(printf 'input%06d' "$n")"
done
# afl-cmin refuses folders under /tmp and /var/tmp unless AFL_ALLOW_TMP is
# set; these are the build's own, and a clone under /tmp is fine.
if ! AFL_ALLOW_TMP=1 AFL_SKIP_CPUFREQ=1 afl-cmin -e -i "$all" -o "$small" \
  -- "$dir/plain/program/sq_stack" > "$dir/cmin.log" 2>&1; then
  tail -n 20 "$dir/cmin.log" >&2
  echo "afl-cmin failed; its output is in $dir/cmin.log" >&2
  exit 1
fi

old_count=$(find "$root/fuzz/corpus" -type f 2>/dev/null | wc -l)
echo "replacing fuzz/corpus ($old_count inputs) with the minimized set"
rm -rf "$root/fuzz/corpus"
mkdir -p "$root/fuzz/corpus"
n=0
while read -r _ file; do
  n=$((n + 1))
  install -m 644 "$small/$file" "$root/fuzz/corpus/$(printf '%03d' "$n")"
done < <(find "$small" -type f -printf '%s %f\n' | sort -n)
echo "$n inputs in fuzz/corpus (were $old_count), $(cat "$root"/fuzz/corpus/* | wc -c) bytes"

#!/usr/bin/env bash
# Throughput benchmark: builds sq_stack (Release, GBK) and the two plain
# renderings in build-bench/, then runs bench/bench.py on a scripted session
# of 2000 cycles (about 650,000 reads and 89 MB of output).
#
#   bench/run.sh            the full benchmark: timings, ratios, write calls
#                           (needs strace) and peak memory
#   bench/run.sh --smoke    20 cycles, one run each: checks the bytes only
#   bench/run.sh --keys     the key benchmark instead (bench/keys.py): how soon
#                           the pause ends after a key, next to bash's read;
#                           builds the program alone
#
# Other options (--runs N, --cycles N, --seed N, --pin apart|together|none)
# are passed to bench.py; `python3 bench/bench.py --help` lists them. After
# --keys, the options (--runs N) go to keys.py.
# Exit status: 0 all well, 1 an output differs, 2 a target is missed; with
# --keys, 0 when every run ended, 1 when one could not run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSQ_STACK_CHARSET=GBK \
  -DSQ_STACK_HARDENING=ON -DBUILD_TESTING=OFF -DSQ_STACK_BENCH=ON >/dev/null

if [[ "${1:-}" == --keys ]]; then
  shift
  cmake --build "$build" -j "$(nproc)" --target sq_stack >/dev/null
  exec /usr/bin/python3 -B "$root/bench/keys.py" --program "$build/sq_stack" "$@"
fi

cmake --build "$build" -j "$(nproc)" --target sq_stack plain_menu_flush plain_menu_noflush measure >/dev/null

# bench.py takes the program's texts from the tests' support package; no
# __pycache__ folder is left in the source tree.
export PYTHONDONTWRITEBYTECODE=1
exec python3 "$root/bench/bench.py" --workdir "$build/session" \
  --measure "$build/bench/measure" --program "$build/sq_stack" \
  --plain-flush "$build/bench/plain_menu_flush" \
  --plain-noflush "$build/bench/plain_menu_noflush" "$@"

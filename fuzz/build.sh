#!/usr/bin/env bash
# fuzz/build.sh [DIR] -- build sq_stack for fuzzing with AFL++'s clang
# compiler, with the shape check linked in: DIR/plain (coverage only) and
# DIR/asan (coverage with AddressSanitizer and UndefinedBehaviorSanitizer).
# Clang cannot store the texts as GBK, so these builds use UTF-8; the input
# handling is the same in both character sets. DIR defaults to build-h-fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-h-fuzz}

# Configure and build one variant; extra environment (such as AFL_USE_ASAN)
# comes in front of the command.
build_variant() {
  local name=$1
  shift
  env "$@" cmake -S "$root/fuzz" -B "$dir/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=afl-clang-fast++ -DSQ_STACK_CHARSET=UTF-8 > "$dir/$name.log"
  env "$@" cmake --build "$dir/$name" --target sq_stack -j "$(nproc)" >> "$dir/$name.log"
}

mkdir -p "$dir"
build_variant plain AFL_QUIET=1
build_variant asan AFL_QUIET=1 AFL_USE_ASAN=1 AFL_USE_UBSAN=1
echo "$dir/plain/program/sq_stack"
echo "$dir/asan/program/sq_stack"

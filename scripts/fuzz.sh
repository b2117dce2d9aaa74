#!/usr/bin/env bash
# Builds every fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), without the windows, into build-fuzz/, and
# runs each for the given number of seconds (default 60), starting from the
# seed corpus in tests/fuzz/corpus. Exits non-zero when a fuzzer finds a
# crash; the input that caused it is left in build-fuzz/artifacts/.
#
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTUNEVAULT_GUI=OFF -DTUNEVAULT_TESTS=OFF -DTUNEVAULT_BENCH=OFF -DTUNEVAULT_FUZZ=ON -DTUNEVAULT_WERROR=ON >/dev/null
cmake --build build-fuzz --parallel
mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
for fuzzer in build-fuzz/bin/*_fuzz; do
  name="$(basename "$fuzzer")"
  # New inputs go to a working corpus, so the committed seeds stay as they are.
  work="build-fuzz/corpus-$name"
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s" >&2
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/artifacts/$name-" -print_final_stats=1 "$work" tests/fuzz/corpus
done

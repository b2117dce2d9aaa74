#!/usr/bin/env bash
# Builds the logic library and its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, without the windows, and runs those tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTUNEVAULT_GUI=OFF -DTUNEVAULT_BENCH=OFF -DTUNEVAULT_WERROR=ON -DTUNEVAULT_TEST_TIMEOUT=600 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan --parallel
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"

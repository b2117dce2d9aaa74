#!/usr/bin/env bash
# Sets up the machine and builds everything into build/ (programs in build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNEVAULT_WERROR=ON >/dev/null
cmake --build build --parallel

#!/usr/bin/env bash
# Sets up, builds and starts the program in the folder this was called from,
# so the folder list opens where you are.
set -euo pipefail
checkout="$(cd "$(dirname "$0")/.." && pwd)"
(cd "$checkout" && scripts/build.sh)
exec "$checkout/build/bin/tunevault" "$@"

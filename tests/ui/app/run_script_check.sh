#!/usr/bin/env bash
# scripts/run.sh starts the program in the folder it was called from, where
# the folder list then opens, and passes its arguments on. Checked on a copy
# of the script in a stand-in checkout whose build step and program only
# report what they were given.
#
# Usage: run_script_check.sh RUN_SH
set -euo pipefail
run_sh=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/scripts" "$work/checkout/build/bin" "$work/called from"
cp "$run_sh" "$work/checkout/scripts/run.sh"
cat >"$work/checkout/scripts/build.sh" <<'STUB'
#!/usr/bin/env bash
echo "built in $PWD" >>"$(dirname "$0")/../log"
STUB
cat >"$work/checkout/build/bin/tunevault" <<'STUB'
#!/usr/bin/env bash
echo "started in $PWD with $*" >>"$(dirname "$0")/../../log"
STUB
chmod +x "$work/checkout/scripts/"*.sh "$work/checkout/build/bin/tunevault"
(cd "$work/called from" && ../checkout/scripts/run.sh --own "my list.txt")
want="built in $work/checkout
started in $work/called from with --own my list.txt"
got=$(cat "$work/checkout/log")
if [ "$got" != "$want" ]; then
  printf 'run.sh: want\n%s\ngot\n%s\n' "$want" "$got" >&2
  exit 1
fi
echo "run.sh builds in the checkout and starts the program where it was called"

#!/usr/bin/env bash
# Lists the functions whose cognitive complexity (clang-tidy's
# readability-function-cognitive-complexity) is over a threshold, most
# complex first: score, file:line and function.
#
#   scripts/complexity.sh [--threshold N] [--build DIR] [PATH...]
#
# PATHs are source folders or files of the repository (every program folder
# when none is given; tests and benchmarks are left out). The build folder
# must hold compile_commands.json (scripts/build.sh writes one). Prints one
# line per function and a count; exits 0 whatever it finds.
set -euo pipefail
cd "$(dirname "$0")/.."

threshold=25
build=build
paths=()
while (($#)); do
  case "$1" in
    --threshold) threshold="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) paths+=("$1"); shift ;;
  esac
done
((${#paths[@]})) || paths=(base text tags table scan listfile compare cache mainlist catalogue page cli ui)

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[[ -n "$tidy" ]] || { echo "complexity.sh: clang-tidy is not installed" >&2; exit 1; }
[[ -f "$build/compile_commands.json" ]] || {
  echo "complexity.sh: $build/compile_commands.json is missing; build first" >&2
  exit 1
}

mapfile -t files < <(find "${paths[@]}" -name '*.cpp' | sort)
((${#files[@]})) || { echo "complexity.sh: no .cpp file under ${paths[*]}" >&2; exit 1; }

# Only this check runs, with the compiler's own warnings off (clang warns
# of things GCC does not, and -Werror would make them errors), and its notes
# (which say where each point comes from) are left out; one clang-tidy per
# core. A file clang cannot compile is named on standard error.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 "$tidy" -p "$build" --quiet --header-filter="^$PWD/" --extra-arg=-w \
    --checks='-*,readability-function-cognitive-complexity' \
    --config="{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: $threshold}, {key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false}]}" \
    >"$report" 2>/dev/null || true
grep ': error: ' "$report" | sed "s|^$PWD/||" >&2 || true
found=$(sed -n "s|^$PWD/||; s/^\([^:]*:[0-9]*\):[0-9]*: warning: function '\([^']*\)' has cognitive complexity of \([0-9]*\).*/\3 \1 \2/p" "$report" |
  sort -u | sort -k1,1nr -k2,2)
[[ -z "$found" ]] || printf '%s\n' "$found"
echo "functions over $threshold: $(grep -c . <<<"$found" || true)"

# Timing helpers for the benchmark scripts under bench/, to be sourced:
#   . "$(dirname "$0")/../benchtools.sh"
# now: the time in nanoseconds. time_ms CMD...: the milliseconds one run of
# CMD takes, its output discarded. median N...: the middle of the numbers
# (the lower middle for an even count). ratio A B: A / B to two decimals,
# B taken as 1 when it is 0. need_built NAME PROGRAM...: ends the script
# NAME with a message when a program is not built (not executable).
now() { date +%s%N; }
time_ms() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1
  end=$(now)
  echo $(( (end - start) / 1000000 ))
}
median() { tr ' ' '\n' <<<"$*" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }
need_built() {
  local name=$1 program
  shift
  for program in "$@"; do
    [ -x "$program" ] || { echo "$name: no $program; build first" >&2; exit 1; }
  done
}

# Sourced by scripts/test and .ci/run: each names its stages, and the stages' times are printed as
# a table when the outermost script ends, however it ends. A stage's time is its wall time and its
# CPU time (user + system of every process it ran), so that a busy machine's wall times can be
# read against the work itself.
#
#   stage NAME    ends the stage before, if any, and starts NAME
#
# A script that another one runs writes its stages into the caller's table (QEL_STAGE_LOG).

if [ -z "${QEL_STAGE_LOG:-}" ]; then
  QEL_STAGE_LOG=$(mktemp)
  export QEL_STAGE_LOG
  _stage_outermost=1
else
  _stage_outermost=""
fi
_stage_name=""

# CPU time in clock ticks of the processes this shell has waited for (and of theirs).
_stage_cpu() { awk '{print $16 + $17}' /proc/$$/stat; }

_stage_end() {
  [ -n "$_stage_name" ] || return 0
  local t1 c1
  t1=$(date +%s%N)
  c1=$(_stage_cpu)
  printf '%s\t%d\t%d\n' "$_stage_name$1" $(((t1 - _stage_t0) / 1000000)) \
    $(((c1 - _stage_c0) * 1000 / $(getconf CLK_TCK))) >>"$QEL_STAGE_LOG"
  _stage_name=""
}

stage() {
  _stage_end ""
  _stage_name=$1
  _stage_t0=$(date +%s%N)
  _stage_c0=$(_stage_cpu)
  echo "== $1"
}

_stage_exit() {
  local rc=$?
  if [ "$rc" -ne 0 ]; then _stage_end " (failed)"; else _stage_end ""; fi
  if [ -n "$_stage_outermost" ]; then
    awk -F'\t' -v cores="$(nproc)" '
      BEGIN { print "== stage times (minutes; " cores " cores; CPU is user + system)" }
      { printf "  %-58s %6.1f wall %7.1f CPU\n", $1, $2 / 60000, $3 / 60000; w += $2; c += $3 }
      END { printf "  %-58s %6.1f wall %7.1f CPU\n", "total", w / 60000, c / 60000 }' "$QEL_STAGE_LOG"
    rm -f "$QEL_STAGE_LOG"
  fi
  return "$rc"
}
trap _stage_exit EXIT

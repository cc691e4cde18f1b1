#!/usr/bin/env bash
# The reader and the SVG picture timed as whole processes against gerbv, in alternating pairs,
# with medians and ratios:
#   qeltool svg vs gerbv -x svg on hellboard.front.gbr (wall and CPU time)
#   qeltool read on the same file (wall)
#   a generated 50 MB Gerber file (about 2 M features): read time and peak memory
#   a generated Excellon file of 200,000 holes: read time
# Usage: bench/compare-gerbv.sh [QELTOOL] [PAIRS]   (defaults: build/release's qeltool, 9 pairs)
set -euo pipefail
cd "$(dirname "$0")/.."
qeltool="${1:-build/release/tools/qeltool/qeltool}"
pairs="${2:-9}"
board="../shared/corpus/gerbv/example/hellboard/hellboard.front.gbr"
command -v gerbv >/dev/null || { echo "gerbv is not installed"; exit 1; }
[ -x "$qeltool" ] || { echo "no qeltool at $qeltool (build first)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One measurement: "wall cpu peakKB" of a command, its output discarded. The wall time is taken
# to the microsecond (time's own %e has steps of 10 ms, a tenth of what is measured here).
measure() {
  local start=$EPOCHREALTIME
  # A command that fails is no figure: a quick failure would pass for a fast run.
  /usr/bin/time -f "%U %S %M" -o "$work/t" "$@" >/dev/null 2>"$work/err" \
    || { echo "failed: $* ($(tail -n 3 "$work/err"))" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -v w="$(echo "$end - $start" | bc -l)" '{printf "%.4f %.3f %d\n", w, $1 + $2, $3}' "$work/t"
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

bench/generate-inputs.py "$work"

: > "$work/ours.svg"; : > "$work/gerbv.svg"; : > "$work/read"
for ((i = 0; i < pairs; i++)); do
  measure "$qeltool" svg "$board" -o "$work/o.svg" >> "$work/ours.svg"
  measure gerbv -x svg -o "$work/g.svg" "$board" >> "$work/gerbv.svg"
  measure "$qeltool" read "$board" >> "$work/read"
done
ow=$(cut -d' ' -f1 "$work/ours.svg" | median); gw=$(cut -d' ' -f1 "$work/gerbv.svg" | median)
oc=$(cut -d' ' -f2 "$work/ours.svg" | median); gc=$(cut -d' ' -f2 "$work/gerbv.svg" | median)
rw=$(cut -d' ' -f1 "$work/read" | median)
echo "hellboard.front.gbr, $pairs alternating pairs (medians):"
printf "  qeltool svg  %.3f s wall, %.3f s CPU\n" "$ow" "$oc"
printf "  gerbv -x svg %.3f s wall, %.3f s CPU\n" "$gw" "$gc"
printf "  ratio        %.2f wall, %.2f CPU (target <= 0.4)\n" \
  "$(echo "$ow / $gw" | bc -l)" "$(echo "$oc / $gc" | bc -l)"
printf "  qeltool read %.3f s wall (target <= 0.06)\n" "$rw"

: > "$work/big"; : > "$work/holes"
for ((i = 0; i < 3; i++)); do
  measure "$qeltool" read "$work/big.gbr" >> "$work/big"
  measure "$qeltool" read "$work/holes.drl" >> "$work/holes"
done
printf "generated %s MB Gerber: read %.3f s wall, peak %d MB (targets <= 1.0 s, <= 300 MB)\n" \
  "$(( $(stat -c %s "$work/big.gbr") / 1000000 ))" "$(cut -d' ' -f1 "$work/big" | median)" \
  "$(( $(cut -d' ' -f3 "$work/big" | median) / 1024 ))"
printf "generated 200,000-hole Excellon: read %.3f s wall (target <= 0.12)\n" \
  "$(cut -d' ' -f1 "$work/holes" | median)"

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

# One measurement: "wall cpu peakKB" of a command, its output discarded.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/t" "$@" >/dev/null 2>&1 || true
  awk '{printf "%.3f %.3f %d\n", $1, $2 + $3, $4}' "$work/t"
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
# Flashes and strokes with two apertures until 50 MB, 2 features per line of nine-digit
# coordinates: about 1.9 million features.
with open(f"{work}/big.gbr", "w") as f:
    f.write("%FSLAX36Y36*%\n%MOMM*%\n%ADD10C,0.1*%\n%ADD11R,0.2X0.3*%\nG01*\n")
    size, i = 0, 0
    while size < 50_000_000:
        x, y = 100000000 + i % 5000 * 20000, 100000000 + i // 5000 * 20000
        line = f"D{10 + i % 2}*X{x}Y{y}D03*X{x + 5000}Y{y + 5000}D01*\n"
        f.write(line)
        size += len(line)
        i += 1
    f.write("M02*\n")
# Excellon, metric 3.3 with trailing zeros kept, twenty tools, 200,000 hits.
with open(f"{work}/holes.drl", "w", newline="") as f:
    f.write("M48\r\nMETRIC,TZ,000.000\r\n")
    for t in range(1, 21):
        f.write(f"T{t}C{0.2 + 0.05 * t:.3f}\r\n")
    f.write("%\r\nG90\r\nG05\r\n")
    per = 200_000 // 20
    for i in range(200_000):
        if i % per == 0:
            f.write(f"T{i // per + 1}\r\n")
        f.write(f"X{i % 400 * 1250 + 1000}Y{i // 400 * 1000 + 1500}\r\n")
    f.write("M30\r\n")
PY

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
printf "  ratio        %.2f wall, %.2f CPU (target <= 0.5)\n" \
  "$(echo "$ow / $gw" | bc -l)" "$(echo "$oc / $gc" | bc -l)"
printf "  qeltool read %.3f s wall (target <= 0.1)\n" "$rw"

: > "$work/big"; : > "$work/holes"
for ((i = 0; i < 3; i++)); do
  measure "$qeltool" read "$work/big.gbr" >> "$work/big"
  measure "$qeltool" read "$work/holes.drl" >> "$work/holes"
done
printf "generated %s MB Gerber: read %.3f s wall, peak %d MB (targets <= 1.5 s, <= 400 MB)\n" \
  "$(( $(stat -c %s "$work/big.gbr") / 1000000 ))" "$(cut -d' ' -f1 "$work/big" | median)" \
  "$(( $(cut -d' ' -f3 "$work/big" | median) / 1024 ))"
printf "generated 200,000-hole Excellon: read %.3f s wall (target <= 0.15)\n" \
  "$(cut -d' ' -f1 "$work/holes" | median)"

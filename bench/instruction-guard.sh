#!/usr/bin/env bash
# Counts the instructions the reader's commands execute (valgrind's callgrind: the same count
# for the same binary and input, however busy the machine) and fails when a count exceeds its
# ceiling in bench/instruction-ceilings.txt by more than 10 %. Raise a ceiling only in a commit
# that says why. Usage: bench/instruction-guard.sh [QELTOOL] [--print]   (--print: counts only)
# The counts run side by side, as many as the machine has cores (QEL_GUARD_JOBS to choose), the
# longest first; a benchmark's set-up runs uninstrumented (bench/CountedSection.h).
set -euo pipefail
cd "$(dirname "$0")/.."
qeltool="${1:-build/release/tools/qeltool/qeltool}"
mode="${2:-}"
board="../shared/corpus/gerbv/example/hellboard/hellboard.front.gbr"
# hellboard's four copper layers and its drill file, drawn together as the viewer shows them.
hell="../shared/corpus/gerbv/example/hellboard/hellboard"
layers=("$hell.front.gbr" "$hell.back.gbr" "$hell.group1.gbr" "$hell.group2.gbr" "$hell.plated-drill.cnc")
ceilings=bench/instruction-ceilings.txt
command -v valgrind >/dev/null || { echo "instruction-guard: valgrind is not installed"; exit 1; }
[ -x "$qeltool" ] || { echo "instruction-guard: no qeltool at $qeltool (build first)"; exit 1; }
[ -f "$board" ] || { echo "instruction-guard: no corpus board at $board"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench/generate-inputs.py "$work" holes

# count NAME [VALGRIND-OPTIONS] COMMAND...: callgrind's total of the command into $work/NAME.n, in the
# background, at most $slots at once ("totals", not "summary": callgrind leaves the summary at 0
# when the program switches instrumentation on itself). A failed command leaves no .n file.
slots=${QEL_GUARD_JOBS:-$(nproc)}
count() {
  local name=$1
  shift
  while (( $(jobs -rp | wc -l) >= slots )); do wait -n || true; done
  {
    if valgrind --tool=callgrind --callgrind-out-file="$work/$name.cg" "$@" >/dev/null 2>"$work/$name.log"; then
      awk '/^totals:/ {print $2}' "$work/$name.cg" >"$work/$name.n"
    else
      cat "$work/$name.log"
      echo "instruction-guard: the command failed: $*"
    fi
  } &
}

painter="$(dirname "$qeltool")/qeltool-png"
[ -x "$painter" ] || { echo "instruction-guard: no qeltool-png beside $qeltool"; exit 1; }
bench="$(dirname "$qeltool")/../../bench/qel_bench"
[ -x "$bench" ] || { echo "instruction-guard: no qel_bench at $bench (built with QEL_BENCH)"; exit 1; }
# The benchmarks switch instrumentation on around the part they count (bench/CountedSection.h).
benchmark() { count "$1" --instr-atstart=no --toggle-collect="$2" "$bench" --benchmark_filter="$3" --benchmark_min_time=0; }

# A zoom step into a million features on four layers once their grids are built (the benchmark
# builds the board; only the redraw is counted): on one thread, all of its work; in four bands
# whatever the machine has, the calling thread's share (its band, the checks it takes, the other
# bands' rows copied), since callgrind follows the toggle thread by thread. The whole board on one
# thread: every drawing the bands share out (about 90 s under callgrind, so it starts first).
benchmark redraw_million_whole '*redrawMillion*' 'MillionFeatures/100/1$'
benchmark redraw_million_zoomed '*redrawMillion*' 'MillionFeatures/1/1$'
benchmark redraw_million_zoomed_band '*redrawMillion*' 'MillionFeatures/1/4$'
# The import's estimate of the unplated routs' clearance on a rigid-flex job's shape: an outline
# of hundreds of steps beside copper regions of hundreds of edges (the estimate alone is counted).
benchmark np_slot_clearance_regions 'TQelStepItem::MinimumNPSlotClearance*' 'MinimumNPSlotClearancePolygons'
# The import's estimate of the unplated clearance on the generated rigid-flex job's shape: 600,000
# copper features all over the board, an outline rout of about 130 steps and eight cut-outs.
benchmark np_clearance_rigidflex 'TQelStepItem::MinimumNPClearance*' 'MinimumNPClearanceRigidFlexJob'
# The import window's whole estimate of the minimum values (track, annular ring, unplated
# clearance) on the generated rigid-flex ODB++ job with its drills, read and loaded as the window
# does it, at 15,000 copper features a layer. The ring is measured on helper threads, so the
# section is counted on every thread rather than inside one function.
count estimate_rigidflex_odb --instr-atstart=no "$bench" \
  --benchmark_filter='MinimumEstimateRigidFlexODB/15000/' --benchmark_min_time=0
# The viewer's drawing: the picture as a whole command, and the drawing alone (reading left out).
# Pictures are drawn by the sibling program qeltool hands them to; callgrind counts the process it
# starts, so the sibling is run directly.
count png_hellboard_5layers "$painter" png --size 1600x1000 "${layers[@]}" "$work/png.png"
count draw_hellboard_5layers --toggle-collect='qelRenderStep*' \
  "$painter" png --size 1600x1000 "${layers[@]}" "$work/draw.png"
# Start-up alone: the libraries the command-line tool binds before it does anything.
count start_version "$qeltool" version
count read_hellboard_front "$qeltool" read "$board"
count svg_hellboard_front "$qeltool" svg "$board" -o "$work/o.svg"
count read_excellon_200k "$qeltool" read "$work/holes.drl"
wait

failed=0
for name in start_version read_hellboard_front svg_hellboard_front read_excellon_200k \
  png_hellboard_5layers draw_hellboard_5layers redraw_million_zoomed redraw_million_zoomed_band \
  redraw_million_whole np_slot_clearance_regions np_clearance_rigidflex estimate_rigidflex_odb; do
  [ -s "$work/$name.n" ] || { echo "instruction-guard: no count of $name"; failed=1; continue; }
  n=$(cat "$work/$name.n")
  ceiling=""
  [ -f "$ceilings" ] && ceiling=$(awk -v k="$name" '$1 == k {print $2}' "$ceilings")
  if [ "$mode" = "--print" ]; then
    printf "%s %s\n" "$name" "$n"
  elif [ -z "$ceiling" ]; then
    printf "%-22s %'15d instructions, no ceiling in %s\n" "$name" "$n" "$ceilings"; failed=1
  elif (( n * 10 > ceiling * 11 )); then
    printf "%-22s %'15d instructions: more than 10 %% over its ceiling %'d\n" "$name" "$n" "$ceiling"; failed=1
  else
    printf "%-22s %'15d instructions (ceiling %'d)\n" "$name" "$n" "$ceiling"
  fi
done
exit $failed

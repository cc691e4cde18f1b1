#!/usr/bin/env python3
"""Writes a synthetic 10-layer rigid-flex ODB++ job as big as real ones come, into the folder given
as the first argument (rigidflex/... and rigidflex.tgz): a 120 x 80 mm board whose flex tail runs
through layers 4 to 7, masks and legends on both sides, a through drill and two blind drill spans,
a rout layer, and a panel of six boards. Every copper layer holds pads, tracks and a few poured
areas with holes, about 60,000 features each (a second argument gives another count). For timing
the import of a large job; the numbers are fixed, so every run writes the same job."""
import os
import random
import subprocess
import sys

OUT = sys.argv[1]
FEATURES = int(sys.argv[2]) if len(sys.argv) > 2 else 60000
JOB = os.path.join(OUT, "rigidflex")
rng = random.Random(104)

COPPER = ["top", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "bottom"]
ROWS = [("sst", "SILK_SCREEN", "", ""), ("smt", "SOLDER_MASK", "", "")]
ROWS += [(n, "POWER_GROUND" if n in ("l3", "l8") else "SIGNAL", "", "") for n in COPPER]
ROWS += [("smb", "SOLDER_MASK", "", ""), ("ssb", "SILK_SCREEN", "", ""),
         ("drill", "DRILL", "top", "bottom"), ("drill_1_2", "DRILL", "top", "l2"),
         ("drill_9_10", "DRILL", "l9", "bottom"), ("rout", "ROUT", "", "")]


def copper(seed, n=60000):
    r = random.Random(seed)
    out = ["U MM", "$0 r250", "$1 rect600x400", "$2 oval800x400", "$3 r150", "$4 s500", "@0 .smd", "&0 x"]
    for i in range(n):
        x, y = r.uniform(2, 118), r.uniform(2, 78)
        if i % 3 == 0:
            out.append("L %.4f %.4f %.4f %.4f 3 P 0" % (x, y, x + r.uniform(-4, 4), y + r.uniform(-4, 4)))
        else:
            out.append("P %.4f %.4f %d P 0 0" % (x, y, i % 5 if i % 5 != 3 else 0))
    for k in range(40):  # poured areas, each with a clearance hole
        x, y = 5 + (k % 8) * 14, 5 + (k // 8) * 14
        out += ["S P 0", "OB %.3f %.3f I" % (x, y), "OS %.3f %.3f" % (x + 10, y), "OS %.3f %.3f" % (x + 10, y + 10),
                "OS %.3f %.3f" % (x, y + 10), "OS %.3f %.3f" % (x, y), "OE",
                "OB %.3f %.3f H" % (x + 4, y + 4), "OS %.3f %.3f" % (x + 4, y + 6), "OS %.3f %.3f" % (x + 6, y + 6),
                "OS %.3f %.3f" % (x + 6, y + 4), "OS %.3f %.3f" % (x + 4, y + 4), "OE", "SE"]
    return "\n".join(out) + "\n"


def pads(seed, n, symbols):
    r = random.Random(seed)
    out = ["U MM"] + ["$%d %s" % (i, s) for i, s in enumerate(symbols)]
    for i in range(n):
        out.append("P %.4f %.4f %d P 0 0" % (r.uniform(2, 118), r.uniform(2, 78), i % len(symbols)))
    return "\n".join(out) + "\n"


def write(rel, text):
    path = os.path.join(JOB, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


def matrix():
    out = "STEP {\n   COL=1\n   NAME=PCB\n}\n\nSTEP {\n   COL=2\n   NAME=PANEL\n}\n\n"
    for row, (name, typ, start, end) in enumerate(ROWS, 1):
        out += ("LAYER {\n   ROW=%d\n   CONTEXT=BOARD\n   TYPE=%s\n   NAME=%s\n   OLD_NAME=\n   POLARITY=POSITIVE\n"
                "   START_NAME=%s\n   END_NAME=%s\n   COLOR=0\n}\n\n") % (row, typ, name.upper(), start, end)
    return out


def profile():
    """The rigid part with a flex tail whose edges follow the bends in short steps, rounded corners
    as arcs, and cut-outs between the rigid sections, as rigid-flex outlines come."""
    out = ["U MM", "S P 0", "OB 0 2 I"]
    out.append("OC 2 0 2 2 N")
    for i in range(1, 60):  # the south edge of the tail, stepped along a bend
        out.append("OS %.4f %.4f" % (2 + i * 2, 0.5 * (i % 2)))
    out += ["OS 118 0", "OC 120 2 118 2 N", "OS 120 78", "OC 118 80 118 78 N"]
    for i in range(59, 0, -1):
        out.append("OS %.4f %.4f" % (2 + i * 2, 80 - 0.5 * (i % 2)))
    out += ["OS 2 80", "OC 0 78 2 78 N", "OS 0 2", "OE"]
    for k in range(8):  # cut-outs between the rigid sections
        x = 10 + k * 13
        out += ["OB %d 38 H" % x, "OS %d 42" % x, "OS %d 42" % (x + 6), "OS %d 38" % (x + 6), "OS %d 38" % x, "OE"]
    return "\n".join(out + ["SE"]) + "\n"


PROFILE = profile()
PANEL_PROFILE = "U MM\nS P 0\nOB 0 0 I\nOS 400 0\nOS 400 180\nOS 0 180\nOS 0 0\nOE\nSE\n"
PANEL_HDR = "UNITS=MM\nX_DATUM=0\nY_DATUM=0\nSTEP-REPEAT {\nNAME=pcb\nX=10\nY=10\nDX=125\nDY=85\nNX=3\nNY=2\n}\n"


def main():
    write("matrix/matrix", matrix())
    write("steps/pcb/stephdr", "UNITS=MM\nX_DATUM=0\nY_DATUM=0\n")
    write("steps/pcb/profile", PROFILE)
    for i, name in enumerate(COPPER):
        write("steps/pcb/layers/%s/features" % name, copper(i, FEATURES))
    for name in ("smt", "smb"):
        write("steps/pcb/layers/%s/features" % name, pads(len(name), 30000, ["r350", "rect700x500"]))
    for name in ("sst", "ssb"):
        write("steps/pcb/layers/%s/features" % name, copper(100 + len(name), 8000))
    write("steps/pcb/layers/drill/features", pads(7, 12000, ["r300", "r800", "r3000"]))
    write("steps/pcb/layers/drill_1_2/features", pads(8, 3000, ["r100"]))
    write("steps/pcb/layers/drill_9_10/features", pads(9, 3000, ["r100"]))
    write("steps/pcb/layers/rout/features", "U MM\n$0 r2000\nL 0 0 120 0 0 P 0\nL 120 0 120 80 0 P 0\n"
          "L 120 80 0 80 0 P 0\nL 0 80 0 0 0 P 0\n")
    write("steps/panel/stephdr", PANEL_HDR)
    write("steps/panel/profile", PANEL_PROFILE)
    subprocess.run(["tar", "czf", "rigidflex.tgz", "rigidflex"], cwd=OUT, check=True)


main()

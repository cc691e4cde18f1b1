#!/usr/bin/env python3
"""Writes a small ODB++ job, from the format's published description, and the same board's top and
bottom copper as RS-274X, into the folder given as the first argument:

  odbjob/...        the job tree: matrix, two steps (pcb, and panel made of step-repeats of pcb),
                    stephdr, profile, features of several layers, one user symbol
  odbjob.tgz        the tree packed by tar czf (the root folder first)
  odbjob.zip        the tree packed by zip
  rigidflex.zip     a rigid-flex job: a 164 x 44 mm profile, a rout layer of one short slit inside
                    it (1 nm off level, as such jobs give it), and ten document rows, two more than
                    the board has documentation layers for
  top.gbr, bottom.gbr   the pcb step's copper as RS-274X, for pictures to compare

Some members are compressed with compress (".Z"), some folders are upper case, as jobs come.
The board: a 30 x 20 mm outline with one corner rounded at 0.5 mm."""
import os
import subprocess
import sys

OUT = sys.argv[1]
JOB = os.path.join(OUT, "odbjob")

MATRIX_ROWS = [
    # row, context, type, name, polarity, start, end
    (1, "BOARD", "SILK_SCREEN", "sst", "POSITIVE", "", ""),
    (2, "BOARD", "SOLDER_MASK", "smt", "POSITIVE", "", ""),
    (3, "BOARD", "SIGNAL", "top", "POSITIVE", "", ""),
    (4, "BOARD", "POWER_GROUND", "gnd", "POSITIVE", "", ""),
    (5, "BOARD", "SIGNAL", "bottom", "POSITIVE", "", ""),
    (6, "BOARD", "DRILL", "drill", "POSITIVE", "top", "bottom"),
    (7, "BOARD", "ROUT", "rout", "POSITIVE", "", ""),
    (8, "MISC", "DOCUMENT", "notes", "POSITIVE", "", ""),
]

TOP = """# top copper, metric; symbol sizes in microns
U MM
$0 r1000
$1 rect2000x1000
$2 oval2000x1000
$3 donut_r1500x800
$4 r200
$5 mypad
$6 s1200
@0 .smd
&0 pad
P 5 5 0 P 0 0;0
P 10 5 1 P 0 0
P 15 5 1 P 0 1
P 20 5 2 P 0 0
P 25 5 3 P 0 0
P 5 15 5 P 0 0
P 25 15 6 P 0 0
L 2 2 28 2 4 P 0
A 2 10 8 10 5 10 4 P 0 Y
S P 0
OB 10 8 I
OS 20 8
OS 20 14
OS 10 14
OS 10 8
OE
OB 13 10 H
OS 17 10
OS 17 12
OS 13 12
OS 13 10
OE
SE
S P 0
OB 18 15 I
OS 24 15
OS 24 18
OS 18 18
OS 18 15
OE
SE
L 10 9 20 9 4 N 0
"""

TOP_GBR = """%FSLAX46Y46*%
%MOMM*%
%ADD10C,1.000000*%
%ADD11R,2.000000X1.000000*%
%ADD12R,1.000000X2.000000*%
%ADD13O,2.000000X1.000000*%
%ADD14C,1.500000X0.800000*%
%ADD15C,0.200000*%
%ADD16R,1.000000X1.000000*%
%ADD17C,0.500000*%
%ADD18R,1.200000X1.200000*%
%LPD*%
G36*
X10000000Y8000000D02*
X20000000Y8000000D01*
X20000000Y14000000D01*
X10000000Y14000000D01*
X10000000Y8000000D01*
G37*
%LPC*%
G36*
X13000000Y10000000D02*
X13000000Y12000000D01*
X17000000Y12000000D01*
X17000000Y10000000D01*
X13000000Y10000000D01*
G37*
%LPD*%
G36*
X18000000Y15000000D02*
X24000000Y15000000D01*
X24000000Y18000000D01*
X18000000Y18000000D01*
X18000000Y15000000D01*
G37*
D10*
X5000000Y5000000D03*
D11*
X10000000Y5000000D03*
D12*
X15000000Y5000000D03*
D13*
X20000000Y5000000D03*
D14*
X25000000Y5000000D03*
D16*
X5000000Y15000000D03*
D17*
X6000000Y15000000D03*
D18*
X25000000Y15000000D03*
D15*
X2000000Y2000000D02*
X28000000Y2000000D01*
G75*
X2000000Y10000000D02*
G02X8000000Y10000000I3000000J0D01*
%LPC*%
X10000000Y9000000D02*
X20000000Y9000000D01*
M02*
"""

BOTTOM = """# bottom copper, inches; symbol sizes in mils
U INCH
$0 r40
$1 rect80x40xr10
P 0.5 0.5 0 P 0 0
P 0.9 0.5 1 P 0 0
L 0.2 0.2 1.0 0.2 0 P 0
S P 0
OB 0.1 0.5 I
OS 0.35 0.5
OS 0.35 0.7
OS 0.1 0.7
OS 0.1 0.5
OE
SE
"""

BOTTOM_GBR = """%FSLAX46Y46*%
%MOIN*%
%ADD10C,0.040000*%
%AMRR*21,1,0.08,0.02,0,0,0*21,1,0.06,0.04,0,0,0*1,1,0.02,0.03,0.01*1,1,0.02,-0.03,0.01*1,1,0.02,0.03,-0.01*1,1,0.02,-0.03,-0.01*%
%ADD11RR*%
%LPD*%
D10*
X500000Y500000D03*
X200000Y200000D02*
X1000000Y200000D01*
D11*
X900000Y500000D03*
G36*
X100000Y500000D02*
X350000Y500000D01*
X350000Y700000D01*
X100000Y700000D01*
X100000Y500000D01*
G37*
M02*
"""

GND = """UNITS=MM
$0 r500
P 15 10 0 P 0 0
"""

DRILL = """U MM
$0 r800
$1 r3000
@0 .foo
@1 .drill
&0 x
P 5 5 0 P 0 0;1=0
P 10 15 0 P 0 0;1=0
P 25 15 1 P 0 0;1=1
"""

SILK = """U MM
$0 r150
T 3 17 standard P 0 1 1.2 1 'PCB $$job' 1
"""

MYPAD = """U MM
$0 r500
S P 0
OB -0.5 -0.5 I
OS 0.5 -0.5
OS 0.5 0.5
OS -0.5 0.5
OS -0.5 -0.5
OE
SE
P 1 0 0 P 0 0
"""

PROFILE = """U MM
S P 0
OB 0 0 I
OS 30 0
OS 30 19.5
OC 29.5 20 30 20 Y
OS 0 20
OS 0 0
OE
SE
"""

PANEL_PROFILE = """U MM
S P 0
OB 0 0 I
OS 140 0
OS 140 100
OS 0 100
OS 0 0
OE
SE
"""

# Gaps of 1.23 mm between 30 x 20 mm boards; the second block turned by 90 degrees; the third a
# single row (DY 0).
PANEL_HDR = """UNITS=INCH
X_DATUM=0
Y_DATUM=0
STEP-REPEAT {
NAME=pcb
X=0.2
Y=0.2
DX=%.6f
DY=%.6f
NX=2
NY=2
ANGLE=0
FLIP=NO
MIRROR=NO
}
STEP-REPEAT {
NAME=PCB
X=3.0
Y=0.2
DX=%.6f
DY=%.6f
NX=2
NY=2
ANGLE=90
}
step-repeat {
NAME=pcb
X=0.2
Y=3.0
DX=1.3
DY=0
NX=3
NY=1
}
""" % ((30 + 1.23) / 25.4, (20 + 1.23) / 25.4, (20 + 1.23) / 25.4, (30 + 1.23) / 25.4)


def write(rel, text, compress=False):
    path = os.path.join(JOB, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)
    if compress:
        subprocess.run(["compress", "-f", path], check=True)


def matrix():
    out = "STEP {\n   COL=1\n   NAME=PCB\n}\n\nSTEP {\n   COL=2\n   NAME=PANEL\n}\n\n"
    for row, ctx, typ, name, pol, start, end in MATRIX_ROWS:
        out += ("LAYER {\n   ROW=%d\n   CONTEXT=%s\n   TYPE=%s\n   NAME=%s\n   OLD_NAME=\n   POLARITY=%s\n"
                "   START_NAME=%s\n   END_NAME=%s\n   COLOR=0\n}\n\n") % (row, ctx, typ, name.upper(), pol, start, end)
    return out


def rigid_flex():
    root = os.path.join(OUT, "rigidflex")
    rows = [("BOARD", "SIGNAL", "top"), ("BOARD", "SIGNAL", "bot"), ("BOARD", "ROUT", "rout")]
    rows += [("MISC", "DOCUMENT", "doc%d" % i) for i in range(1, 11)]
    files = {"matrix/matrix": "STEP {\n   COL=1\n   NAME=FLEX\n}\n\n" + "".join(
        "LAYER {\n   ROW=%d\n   CONTEXT=%s\n   TYPE=%s\n   NAME=%s\n   POLARITY=POSITIVE\n}\n\n"
        % (i + 1, ctx, typ, name.upper()) for i, (ctx, typ, name) in enumerate(rows))}
    files["steps/flex/stephdr"] = "UNITS=MM\nX_DATUM=0\nY_DATUM=0\n"
    files["steps/flex/profile"] = "U MM\nS P 0\nOB 0 0 I\nOS 164 0\nOS 164 44\nOS 0 44\nOS 0 0\nOE\nSE\n"
    files["steps/flex/layers/top/features"] = "U MM\n$0 r500\nP 10 10 0 P 0 0\nP 150 30 0 P 0 0\n"
    files["steps/flex/layers/bot/features"] = "U MM\n$0 r500\nP 10 10 0 P 0 0\n"
    files["steps/flex/layers/rout/features"] = "U MM\n$0 r1000\nL 68.875 35.799999 69.325 35.8 0 P 0\n"
    for i in range(1, 11):
        files["steps/flex/layers/doc%d/features" % i] = "U MM\n$0 r200\nP 20 20 0 P 0 0\n"
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="\n") as f:
            f.write(text)
    subprocess.run(["zip", "-qr", "rigidflex.zip", "rigidflex"], cwd=OUT, check=True)


def main():
    write("matrix/matrix", matrix())
    write("steps/pcb/stephdr", "UNITS=INCH\nX_DATUM=0\nY_DATUM=0\n")
    write("steps/pcb/profile", PROFILE)
    write("steps/pcb/layers/top/features", TOP)
    write("steps/pcb/layers/BOTTOM/features", BOTTOM, compress=True)
    write("steps/pcb/layers/gnd/features", GND, compress=True)
    write("steps/pcb/layers/drill/features", DRILL)
    write("steps/pcb/layers/sst/features", SILK)
    write("symbols/MYPAD/features", MYPAD, compress=True)
    write("steps/panel/stephdr", PANEL_HDR)
    write("steps/panel/profile", PANEL_PROFILE)
    with open(os.path.join(OUT, "top.gbr"), "w") as f:
        f.write(TOP_GBR)
    with open(os.path.join(OUT, "bottom.gbr"), "w") as f:
        f.write(BOTTOM_GBR)
    subprocess.run(["tar", "czf", "odbjob.tgz", "odbjob"], cwd=OUT, check=True)
    subprocess.run(["zip", "-qr", "odbjob.zip", "odbjob"], cwd=OUT, check=True)
    rigid_flex()


main()

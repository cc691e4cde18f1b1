#!/usr/bin/env python3
"""Writes the generated reader inputs of the speed script and the instruction-count guard into a
folder: big.gbr (50 MB of Gerber, about 1.9 million features) and holes.drl (an Excellon file of
200,000 holes). Usage: generate-inputs.py FOLDER [big] [holes]   (both when none is named)"""
import sys

work = sys.argv[1]
which = set(sys.argv[2:]) or {"big", "holes"}
if "big" in which:
    # Flashes and strokes with two apertures until 50 MB, 2 features per line of nine-digit
    # coordinates.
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
if "holes" in which:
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

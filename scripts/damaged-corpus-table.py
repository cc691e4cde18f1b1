#!/usr/bin/env python3
"""How each qeltool command meets damaged files: warned, silent or refused.

    scripts/damaged-corpus-table.py QELTOOL [QELTOOL ...] [--corpus DIR] [--keep DIR]

Builds a small damaged corpus from real files of the shared corpus (cut at 25, 50 and 75 %,
bytes flipped inside coordinates, a stroke with an undefined aperture, an HP-GL plot cut inside a
number, empty files, zip bombs) and runs open, svg, png, export, vet and read on every file with
each qeltool given (a build before a change and one after, say). A run is "refused" when it
fails, "warned" when it succeeds and says what is wrong, "silent" when it succeeds without a
word. The whole files run too, as the row that must stay silent.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

COMMANDS = ["open", "svg", "png", "export", "vet", "read"]
# What the readers and commands say about damage; "silent" is a success with none of it.
WARNINGS = [
    "Critical warnings", "may be incomplete", "Invalid character", "Undefined D-code",
    "ends inside", "without a stop command", "without an end of program", "Warning",
]
SOURCES = [
    "gerbv/example/protel-pnp/SE_SG_IF_V2.GTO",
    "gerbv/example/hellboard/hellboard.front.gbr",
    "gerbv/example/eaglecad1/top-cop.gbx",
    "gerbv/test/inputs/Altium_file_format_inch.drl",
]


def cut(data, percent):
    at = data.rfind(b"\n", 0, len(data) * percent // 100)
    return data[: at + 1 if at >= 0 else len(data) * percent // 100]


def flip_in_coordinate(data, byte):
    """The third digit of the first coordinate of a stroke or flash after the header."""
    for at in range(len(data) // 3, len(data) - 8):
        if data[at : at + 1] in (b"X", b"Y") and data[at + 1 : at + 4].isdigit():
            return data[: at + 3] + byte + data[at + 4 :]
    return data


def undefined_dcode(data):
    """An aperture selection midway turned into one the file never defines."""
    import re
    selections = list(re.finditer(rb"\n(G54)?D([1-9][0-9]+)\*", data))
    if not selections:
        return data
    m = selections[len(selections) // 2]
    return data[: m.start(2)] + b"987" + data[m.end(2) :]


def bomb_zip(path, member, size):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(member, b"\0" * size)


def make_corpus(corpus, out):
    files = []  # (kind, path)
    for rel in SOURCES:
        src = os.path.join(corpus, rel)
        with open(src, "rb") as f:
            data = f.read()
        base = os.path.basename(rel)
        stem, ext = os.path.splitext(base)

        def put(kind, name, content):
            path = os.path.join(out, name)
            with open(path, "wb") as f:
                f.write(content)
            files.append((kind, path))

        put("whole", base, data)
        for p in (25, 50, 75):
            put("cut %d%%" % p, "%s-cut%d%s" % (stem, p, ext), cut(data, p))
        put("flip &", "%s-flipamp%s" % (stem, ext), flip_in_coordinate(data, b"&"))
        put("flip '", "%s-flipquote%s" % (stem, ext), flip_in_coordinate(data, b"'"))
        if not ext.lower().endswith("drl"):
            put("undefined D-code", "%s-undef%s" % (stem, ext), undefined_dcode(data))
    hpgl = b"IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;PU;SP0;"
    for kind, name, content in [("whole", "plot.hpgl", hpgl),
                                ("cut in a number", "plot-cut.hpgl", hpgl[: hpgl.index(b"4000,0,0;") + 2])]:
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(content)
        files.append((kind, path))
    for name in ("empty.gbr", "empty.drl", "empty.zip", "empty.tgz"):
        path = os.path.join(out, name)
        open(path, "wb").close()
        files.append(("empty", path))
    for name, member in (("bomb-product.zip", "board.qel"), ("bomb-gerber.zip", "bomb-top.gbr")):
        path = os.path.join(out, name)
        bomb_zip(path, member, 256 << 20)
        files.append(("bomb", path))
    return files


def classify(tool, command, path, scratch):
    args = [tool, command, path]
    if command in ("svg", "png"):
        args += (["-o"] if command == "svg" else []) + [os.path.join(scratch, "out." + command)]
    if command == "export":
        target = os.path.join(scratch, "export")
        shutil.rmtree(target, ignore_errors=True)
        args.append(target)
    try:
        run = subprocess.run(args, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return "hang"
    if run.returncode < 0:
        return "crash"
    if run.returncode != 0:
        return "refused"
    told = (run.stdout + run.stderr).decode("utf-8", "replace")
    return "warned" if any(w in told for w in WARNINGS) else "silent"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("qeltool", nargs="+")
    parser.add_argument("--corpus", default="/work/shared/corpus")
    parser.add_argument("--keep", help="build the damaged corpus here and keep it")
    opts = parser.parse_args()
    out = opts.keep or tempfile.mkdtemp(prefix="damaged-")
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="damaged-out-")
    files = make_corpus(opts.corpus, out)
    kinds = []
    for kind, _ in files:
        if kind not in kinds:
            kinds.append(kind)
    for tool in opts.qeltool:
        counts = {}  # (kind, command) -> {verdict: n}
        for kind, path in files:
            for command in COMMANDS:
                verdict = classify(tool, command, path, scratch)
                counts.setdefault((kind, command), {}).setdefault(verdict, 0)
                counts[(kind, command)][verdict] += 1
        print("\n%s\n" % tool)
        print("| file | " + " | ".join(COMMANDS) + " |")
        print("|---|" + "---|" * len(COMMANDS))
        for kind in kinds:
            cells = []
            for command in COMMANDS:
                c = counts[(kind, command)]
                cells.append(" ".join("%s %d" % (v, n) for v, n in sorted(c.items())))
            print("| %s | %s |" % (kind, " | ".join(cells)))
    if not opts.keep:
        shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

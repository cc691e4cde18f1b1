#!/usr/bin/env python3
"""Writes one placement list in each pick-and-place layout, from the layouts' column descriptions,
into tests/data/cadreaders/pnp/<layout>.txt, with <layout>.expected holding what a reader must give
back: name, X and Y in nanometres, rotation, side (T or B), one row a line.

Positions are whole mils so that inch and mil layouts are exact. Run it again after changing it."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "cadreaders", "pnp")

# name, x mil, y mil, rotation, bottom
ROWS = [
    ("R1", 500, 1000, 90, False),
    ("C12", -200, 100, 0, False),
    ("Q7", 150, -250, 45, False),
    ("U3", 2000, 1500, 270, True),
]
TOP = [r for r in ROWS if not r[4]]


def mm(v):
    return "%.4f" % (v * 0.0254)


def inch(v):
    return "%.4f" % (v / 1000.0)


def rev(r):
    return (360 - r) % 360


def fixed(*cols):
    """Fixed columns: (text, from, to) counted from 1, right-aligned numbers left-padded."""
    line = ""
    for text, a, b in cols:
        width = b - a + 1
        line = line.ljust(a - 1)
        line += str(text).rjust(width)[:width] if isinstance(text, (int, float)) or text[:1] in "-0123456789" else str(text).ljust(width)[:width]
    return line.rstrip()


def ais():
    out = ["$HEADER$", "UNITS MM", "$END HEADER$", "$PART_SECTION_BEGIN$"]
    for n, x, y, r, b in ROWS:
        out.append(f"{n} PART {rev(r) if b else r} {mm(x)} {mm(y)} {'BOTTOM' if b else 'TOP'}")
    out.append("$PART_SECTION_END$")
    return out, ROWS


def allegro():
    out = ["UUNITS = MILS"]
    for n, x, y, r, b in TOP:
        out.append(f"{n} {x} {y} {r} RES 0603")
    return out, TOP


def allegro2():
    out = ["VERSION = 1", "UUNITS = MILLIMETERS", "# REFDES ! X ! Y ! ROT ! MIRROR ! SYM"]
    for n, x, y, r, b in ROWS:
        out.append(f"{n} ! {mm(x)} ! {mm(y)} ! {rev(r) if b else r} ! {'YES' if b else ''} ! SYM")
    return out, ROWS


def allegro_smt():
    out = ["|Job Name", "|Units mm", "|", "|", "|", "|"]
    for n, x, y, r, b in ROWS:
        out.append(n.ljust(14) + mm(x).rjust(15) + mm(y).rjust(15) + str(rev(r) if b else r).rjust(12)
                   + ("BOTTOM" if b else "TOP").ljust(10) + "SOME PART")
    return out, ROWS


def altium():
    head = "Designator Footprint          Mid X         Mid Y         Ref X         Ref Y         Pad X         Pad Y TB      Rotation Comment"
    out = [head, ""]
    for n, x, y, r, b in ROWS:
        rot = r if b else rev(r)
        vals = f"{x}mil {y}mil {x}mil {y}mil {x}mil {y}mil {'B' if b else 'T'} {rot}.00"
        out.append(n.ljust(11) + "FOOT-1".ljust(len("Footprint          ") - 8 + 8) + "  " + vals)
    # the coordinate columns start at the header's "Mid X" column
    m = head.index("         Mid X")
    out = [out[0], ""] + [l[:11] + "FOOT-1".ljust(m - 11) + l[l.index(" ", 11 + 6):].lstrip().rjust(0) if False else (l[:11] + "FOOT-1").ljust(m) + " " + l.split(None, 2)[2] for l in out[2:]]
    return out, ROWS


def altium2():
    out = ["Altium Designer Pick and Place Locations", "Units used:mm", "",
           "Designator Comment    Layer       Footprint  Center-X(mm) Center-Y(mm) Rotation Description"]
    for n, x, y, r, b in ROWS:
        rot = (180 - r) % 360 if b else r
        out.append(n.ljust(11) + "10k".ljust(11) + ("BottomLayer" if b else "TopLayer").ljust(12)
                   + "0603".ljust(11) + mm(x).ljust(13) + mm(y).ljust(13) + f"{rot}.00".ljust(9) + '"res"')
    return out, ROWS


def cadstar():
    out = ["x", "x", "Name    Pos. x    Pos. y    Part      Orient  Side", "x"]
    for n, x, y, r, b in ROWS:
        rot = r if b else rev(r)
        out.append(n.ljust(8) + mm(x).rjust(10) + mm(y).rjust(10) + "PART".ljust(10) + str(rot).rjust(8)
                   + ("Bottom" if b else "Top").ljust(8) + "  rest")
    return out, ROWS


def cadstar2():
    out = ["x", "x", "x", "Pos:        Name:             X:          Y:          Orient:     Side:", "x"]
    for n, x, y, r, b in ROWS:
        rot = r if b else rev(r)
        out.append(n.ljust(12) + "DESC".ljust(18) + mm(x).rjust(12) + mm(y).rjust(12) + str(rot).rjust(12)
                   + ("Bottom" if b else "Top").ljust(8))
    return out, ROWS


def cadstar3():
    out = ["TOP SIDE:"]
    for n, x, y, r, b in TOP:
        out.append(f"{n} {mm(x)} {mm(y)} {rev(r)} PART")
    out.append("BOTTOM SIDE:")
    for n, x, y, r, b in ROWS:
        if b:
            out.append(f"{n} {mm(x)} {mm(y)} {r} PART")
    return out, ROWS


def dynapert():
    out = []
    for n, x, y, r, b in TOP:
        # 41 characters with the decimal points at 25 and 34
        out.append(n.ljust(5) + "DESC".ljust(14) + ("%.3f" % (x * 0.0254)).rjust(9)
                   + ("%.3f" % (y * 0.0254)).rjust(9) + str(r).rjust(4))
    return out, TOP


def kicad():
    head = "# Ref    Val       Package         PosX       PosY       Rot     Side"
    out = ["### Module positions", "## created by kicad", "## Unit = mm", head, "#"]
    x0 = head.index("PosX") + 1 - 7
    for n, x, y, r, b in ROWS:
        line = n.ljust(9) + "10k".ljust(10) + "R_0603".ljust(x0 - 20)
        line = line.ljust(x0 - 1) + mm(x).rjust(10) + " " + mm(y).rjust(10) + " " + str(rev(r) if b else r).rjust(9) + " " + ("bottom" if b else "top").ljust(10)
        out.append(line)
    out.append("## End")
    return out, ROWS


def mydata():
    out = ["F1 board", "U 0.0254"]  # mils
    for n, x, y, r, b in TOP:
        out.append(f"M1 {x} {y} {rev(r)} PART")
        out.append(f"M2 {n}")
    out.append("E")
    return out, TOP


def mydata_mnt():
    out = ["B header"]  # millimetres; F8 rotations in ten-thousandths of a degree
    for n, x, y, r, b in TOP:
        out.append(f"F8 {mm(x)} {mm(y)} {rev(r) * 10000} 0 0 PART")
        out.append(f"F9 {n}")
    out.append("E")
    return out, TOP


def mystery_csv():
    out = ["x", "Created by tool", "x", "Name,ART_NR,a,b,c,d,e,Side,X,Y,Rot", "----------"]
    for n, x, y, r, b in ROWS:
        out.append(f"{n},ART,,,,,,{'BOT' if b else 'TOP'},{mm(x)},{mm(y)},{r if b else rev(r)}")
    return out, ROWS


def netwizard():
    out = ["x", "PADS NetWizard", "UNIT: mm", '"Ref";"Decal";"X";"Y";"Rot";"Side"', "TOPSIDE PARTS"]
    for n, x, y, r, b in ROWS:
        out.append(f'"{n}";"DECAL";{mm(x)};{mm(y)};{rev(r) if b else r};"{"Bottom" if b else "Top"}"')
    return out, ROWS


def orcad():
    out = ["*DESIGN", "UNITS MM", "*CIRCUIT_DEFINITION", "*CIRCUIT_DESCRIPTION", "*CIRCUIT_COMPONENTS", "("]
    for n, x, y, r, b in ROWS:
        out.append(f"{n} = (a,b,c,d,{mm(x)},{mm(y)},{r if b else rev(r)},{'BOTTOM' if b else 'TOP'})")
    out.append(")")
    return out, ROWS


def panasonic():
    out = ["*ID*", "%X3Y3", "*SIDE1*"]
    for n, x, y, r, b in TOP:
        out.append(f"{n} PART {round(x * 25.4)} {round(y * 25.4)} {r} rest")
    out.append("*SIDE2*")
    for n, x, y, r, b in ROWS:
        if b:
            out.append(f"{n} PART {round(x * 25.4)} {round(y * 25.4)} {rev(r)} rest")
    out.append("*END*")
    return out, ROWS


def quad():
    out = ["HEAD X       Y".ljust(33, "-")]  # 33 characters, X at 6 and Y at 14
    for n, x, y, r, b in TOP:
        out.append(n.ljust(5) + " " + str(x * 100).rjust(6) + "  " + str(y * 100).rjust(6) + str(r).rjust(4) + "PART")
    return out, TOP


def siemens():
    out = []
    for n, x, y, r, b in TOP:
        out.append(f"0,PART,{mm(x)},{mm(y)},{r},x,{n}")
    out.append("EOT")
    return out, TOP


def smf():
    out = ["x", "x", "x", "PLACER;", "Pads-Software;"]
    for n, x, y, r, b in TOP:
        out.append(f"{n},a,b,PART,c,d,e,f,{x * 100000},{y * 100000},{r},g")  # 0.254 nm steps
    return out, TOP


def supermax():
    out = ["# CSV Dump from Supermax E-CAD,", "x", "_%CMP%_,x,y,dir,lay,type"]
    for n, x, y, r, b in ROWS:
        d = (rev(r) if b else r) // 90
        if (rev(r) if b else r) % 90:
            continue
        out.append(f"{n},{mm(x)}mm,{mm(y)}mm,{d},{1 if b else 0},RES")
    return out, [row for row in ROWS if row[3] % 90 == 0]


def svm():
    out = ["SYMBOL\tPP_TAG_X\tPP_TAG_Y\tROTATION\ta\tb\tc\tNAME"]
    for n, x, y, r, b in TOP:
        out.append(f"SYM\t{mm(x)}\t{mm(y)}\t{r}\ta\tb\tc\t{n}")
    return out, TOP


def vitesse():
    out = ["#P"]
    for n, x, y, r, b in TOP:
        out.append(f"#CPART;{n};{rev(r)};{mm(x)};{mm(y)}")
    out.append("#F")
    return out, TOP


def zevatech():
    out = ["HEADER                      version 1"]
    for n, x, y, r, b in TOP:
        out.append(" " * 28 + n.ljust(6) + str(x * 100).rjust(7) + str(y * 100).rjust(7) + " " * 5 + str(r).rjust(4) + " " * 4 + "PART")
    return out, TOP


LAYOUTS = {
    "pptAIS": ais, "pptAllegro": allegro, "pptAllegro2": allegro2, "pptAllegroSmt": allegro_smt,
    "pptAltium": altium, "pptAltium2": altium2, "pptCadstar": cadstar, "pptCadstar2": cadstar2,
    "pptCadstar3": cadstar3, "pptDynapert": dynapert, "pptKicad": kicad, "pptMyDataMnt": mydata_mnt,
    "pptMyData": mydata, "pptMysteryCsv": mystery_csv, "pptNetWizard": netwizard, "pptOrcad": orcad,
    "pptPanasonic": panasonic, "pptQuad": quad, "pptSiemens": siemens, "pptSMF": smf,
    "pptSupermax": supermax, "pptSVM": svm, "pptVitesse": vitesse, "pptZevaTech": zevatech,
}

SCALE = {"pptQuad": 254 / 100, "pptZevaTech": 254 / 100, "pptSMF": 25.4}  # raw units per mil


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in LAYOUTS.items():
        lines, rows = make()
        with open(os.path.join(OUT, name + ".txt"), "w", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
        with open(os.path.join(OUT, name + ".expected"), "w") as f:
            for n, x, y, r, b in rows:
                f.write(f"{n} {x * 25400} {y * 25400} {r} {'B' if b else 'T'}\n")


if __name__ == "__main__":
    main()

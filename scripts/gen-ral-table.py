#!/usr/bin/env python3
"""Writes src/specs/RALClassic.inc, the RAL Classic table of the paint-colour routines.

Colour values: the CIELAB (D50) values of the swatch book "Wikipedia_RAL_Classic.sbz" of Debian's
scribus-data package (licence CC BY-SA 3.0), adapted to D65 (Bradford) and converted to sRGB;
six values are fixed by the program's users' expectations and override the conversion. Names:
the English names of the RAL Classic register.

Usage: scripts/gen-ral-table.py [/usr/share/scribus/swatches/Wikipedia_RAL_Classic.sbz] > src/specs/RALClassic.inc
"""
import re
import sys
import zipfile

NAMES = """
1000 Green beige|1001 Beige|1002 Sand yellow|1003 Signal yellow|1004 Golden yellow|1005 Honey yellow|
1006 Maize yellow|1007 Daffodil yellow|1011 Brown beige|1012 Lemon yellow|1013 Oyster white|1014 Ivory|
1015 Light ivory|1016 Sulfur yellow|1017 Saffron yellow|1018 Zinc yellow|1019 Grey beige|1020 Olive yellow|
1021 Rape yellow|1023 Traffic yellow|1024 Ochre yellow|1026 Luminous yellow|1027 Curry|1028 Melon yellow|
1032 Broom yellow|1033 Dahlia yellow|1034 Pastel yellow|1035 Pearl beige|1036 Pearl gold|1037 Sun yellow|
2000 Yellow orange|2001 Red orange|2002 Vermilion|2003 Pastel orange|2004 Pure orange|2005 Luminous orange|
2007 Luminous bright orange|2008 Bright red orange|2009 Traffic orange|2010 Signal orange|2011 Deep orange|
2012 Salmon orange|2013 Pearl orange|
3000 Flame red|3001 Signal red|3002 Carmine red|3003 Ruby red|3004 Purple red|3005 Wine red|3007 Black red|
3009 Oxide red|3011 Brown red|3012 Beige red|3013 Tomato red|3014 Antique pink|3015 Light pink|3016 Coral red|
3017 Rose|3018 Strawberry red|3020 Traffic red|3022 Salmon pink|3024 Luminous red|3026 Luminous bright red|
3027 Raspberry red|3031 Orient red|3028 Pure red|3032 Pearl ruby red|3033 Pearl pink|
4001 Red lilac|4002 Red violet|4003 Heather violet|4004 Claret violet|4005 Blue lilac|4006 Traffic purple|
4007 Purple violet|4008 Signal violet|4009 Pastel violet|4010 Telemagenta|4011 Pearl violet|4012 Pearl blackberry|
5000 Violet blue|5001 Green blue|5002 Ultramarine blue|5003 Sapphire blue|5004 Black blue|5005 Signal blue|
5007 Brilliant blue|5008 Grey blue|5009 Azure blue|5010 Gentian blue|5011 Steel blue|5012 Light blue|
5013 Cobalt blue|5014 Pigeon blue|5015 Sky blue|5017 Traffic blue|5018 Turquoise blue|5019 Capri blue|
5020 Ocean blue|5021 Water blue|5022 Night blue|5023 Distant blue|5024 Pastel blue|5025 Pearl gentian blue|
5026 Pearl night blue|
6000 Patina green|6001 Emerald green|6002 Leaf green|6003 Olive green|6004 Blue green|6005 Moss green|
6006 Grey olive|6007 Bottle green|6008 Brown green|6009 Fir green|6010 Grass green|6011 Reseda green|
6012 Black green|6013 Reed green|6014 Yellow olive|6015 Black olive|6016 Turquoise green|6017 May green|
6018 Yellow green|6019 Pastel green|6020 Chrome green|6021 Pale green|6022 Olive drab|6024 Traffic green|
6025 Fern green|6026 Opal green|6027 Light green|6028 Pine green|6029 Mint green|6032 Signal green|
6033 Mint turquoise|6034 Pastel turquoise|6035 Pearl green|6036 Pearl opal green|6037 Pure green|
6038 Luminous green|
7000 Squirrel grey|7001 Silver grey|7002 Olive grey|7003 Moss grey|7004 Signal grey|7005 Mouse grey|
7006 Beige grey|7008 Khaki grey|7009 Green grey|7010 Tarpaulin grey|7011 Iron grey|7012 Basalt grey|
7013 Brown grey|7015 Slate grey|7016 Anthracite grey|7021 Black grey|7022 Umbra grey|7023 Concrete grey|
7024 Graphite grey|7026 Granite grey|7030 Stone grey|7031 Blue grey|7032 Pebble grey|7033 Cement grey|
7034 Yellow grey|7035 Light grey|7036 Platinum grey|7037 Dusty grey|7038 Agate grey|7039 Quartz grey|
7040 Window grey|7042 Traffic grey A|7043 Traffic grey B|7044 Silk grey|7045 Telegrey 1|7046 Telegrey 2|
7047 Telegrey 4|7048 Pearl mouse grey|
8000 Green brown|8001 Ochre brown|8002 Signal brown|8003 Clay brown|8004 Copper brown|8007 Fawn brown|
8008 Olive brown|8011 Nut brown|8012 Red brown|8014 Sepia brown|8015 Chestnut brown|8016 Mahogany brown|
8017 Chocolate brown|8019 Grey brown|8022 Black brown|8023 Orange brown|8024 Beige brown|8025 Pale brown|
8028 Terra brown|8029 Pearl copper|
9001 Cream|9002 Grey white|9003 Signal white|9004 Signal black|9005 Jet black|9006 White aluminium|
9007 Grey aluminium|9010 Pure white|9011 Graphite black|9016 Traffic white|9017 Traffic black|
9018 Papyrus white|9022 Pearl light grey|9023 Pearl dark grey
"""

FIXED = {1000: (201, 187, 136), 1026: (255, 255, 0), 3020: (184, 29, 19), 5015: (11, 123, 176),
         9005: (14, 14, 16), 9010: (240, 237, 225)}


def lab_to_srgb(L, a, b):
    fy = (L + 16) / 116
    fx = fy + a / 500
    fz = fy - b / 200
    inv = lambda t: t ** 3 if t ** 3 > 216 / 24389 else (116 * t - 16) / (24389 / 27)
    X, Y, Z = 0.96422 * inv(fx), 1.0 * inv(fy), 0.82521 * inv(fz)
    # Bradford adaptation D50 -> D65
    X, Y, Z = (0.9555766 * X - 0.0230393 * Y + 0.0631636 * Z,
               -0.0282895 * X + 1.0099416 * Y + 0.0210077 * Z,
               0.0122982 * X - 0.0204830 * Y + 1.3299098 * Z)
    lin = (3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z,
           -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z,
           0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z)
    gamma = lambda c: 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
    return tuple(max(0, min(255, int(round(255 * gamma(max(0.0, c)))))) for c in lin)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/scribus/swatches/Wikipedia_RAL_Classic.sbz"
    xml = zipfile.ZipFile(path).read("swatchbook.xml").decode("utf-8")
    lab = {int(c): tuple(float(v) for v in vals.split())
           for c, vals in re.findall(r'RAL (\d{4}) [^<]*</dc:identifier>\s*</metadata>\s*'
                                     r'<values model="Lab">([^<]*)</values>', xml)}
    entries = [e.strip().split(" ", 1) for e in NAMES.replace("\n", "").split("|")]
    assert len(entries) == 213, len(entries)
    print("// The RAL Classic table: code, English name, red, green, blue (sRGB), in the program's order")
    print("// (3031 stands before 3028). Generated by scripts/gen-ral-table.py.")
    print("// Colour values: converted from the CIELAB (D50) values of the swatch book")
    print("// \"Wikipedia_RAL_Classic.sbz\" (Debian package scribus-data; \"RAL Classic colours as listed")
    print("// on Wikipedia\"), licence CC BY-SA 3.0 (Creative Commons Attribution-ShareAlike 3.0")
    print("// Unported); six values (1000, 1026, 3020, 5015, 9005, 9010) are set by hand.")
    print("// clang-format off")
    for code, name in entries:
        c = int(code)
        r, g, b = FIXED.get(c) or lab_to_srgb(*lab[c])
        print(f'{{{c}, u"{name}", {r}, {g}, {b}}},')
    print("// clang-format on")


main()

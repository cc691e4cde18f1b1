#!/usr/bin/env python3
"""Checks Gerber job files we write: strict JSON (no NaN, no duplicate keys), the key order and
value types of the job format, and the bytes (UTF-8 without BOM, CR LF line ends, CR LF at the
end). Prints one line per file; exits 1 when any file fails."""
import json
import re
import sys

ROOT = ["Header", "GeneralSpecs", "MaterialStackup", "DesignRules", "FilesAttributes"]
HEADER = ["GenerationSoftware", "CreationDate", "Comment"]
SOFTWARE = ["Vendor", "Application", "Version"]
PROJECT = ["Name", "GUID", "Revision"]
SIZE = ["X", "Y", "Tol+", "Tol-"]
FLAG = "true"
SPECS = [("Owner", str), ("ProjectId", dict), ("Size", dict), ("LayerNumber", int),
         ("BoardThickness", float), ("IPC-2221-Type", int), ("IPC-600-Class", str),
         ("Standard", str), ("UL_Logo", FLAG), ("Fabricator_Logo", FLAG),
         ("Fabricator_Datecode", FLAG), ("ViaProtection", list), ("HolePlatingThickness", float),
         ("ImpedanceControlled", FLAG), ("HalogenFree", FLAG), ("Press-fit", FLAG),
         ("HeatSinkPaste", FLAG), ("EdgePlating", FLAG), ("Castellated", FLAG),
         ("EdgeConnector", FLAG), ("EdgeConnectorBevelled", FLAG), ("HardGoldArea", float),
         ("RoHS", FLAG), ("Finish", str), ("Foil", str), ("Substrates", list),
         ("Material_Tg", float), ("ITAR", FLAG), ("ElectricalTest", bool), ("Notes", str)]
MATL = [("Type", str), ("Thickness", float), ("Color", str), ("DielectricConstant", float),
        ("LossTangent", float), ("Conductivity", float), ("Tg", float), ("Material", str),
        ("Name", str), ("Substacks", list), ("Note", str)]
RULES = [("Layers", str)] + [(k, float) for k in
         ["PadToPad", "PadToTrack", "PadToRegion", "TrackToTrack", "TrackToRegion",
          "RegionToRegion", "MinLineWidth", "MinRing", "MinClearanceToProfile"]] + [("Notes", str)]
FILES = [("Path", str), ("FileFunction", str), ("FilePolarity", str), ("FileFormat", str)]
FORMATS = {"Gerber", "XNC", "NC", "SM", "IPC356", "Other"}


class Bad(Exception):
    pass


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise Bad("duplicate key in %s" % keys)
    return pairs  # a list keeps the order for the checks below


def refuse(constant):
    raise Bad("non-finite number " + constant)


def in_order(where, pairs, allowed):
    keys = [k for k, _ in pairs]
    order = [k for k in allowed if k in keys]
    if keys != order:
        raise Bad("%s: keys %s, expected the order %s" % (where, keys, allowed))


def typed(where, pairs, table):
    kinds = dict(table)
    in_order(where, pairs, [k for k, _ in table])
    for key, value in pairs:
        kind = kinds[key]
        if kind == FLAG:
            if value is not True:
                raise Bad("%s.%s is written only as true" % (where, key))
        elif kind is float:
            if isinstance(value, bool) or not isinstance(value, (int, float)) or value <= 0:
                if not (key == "HardGoldArea" and isinstance(value, (int, float)) and value != 0):
                    raise Bad("%s.%s: %r is no positive number" % (where, key, value))
        elif kind is int:
            if isinstance(value, bool) or not isinstance(value, int) or value <= 0:
                raise Bad("%s.%s: %r is no positive integer" % (where, key, value))
        elif kind is bool:
            if not isinstance(value, bool):
                raise Bad("%s.%s: %r is no Boolean" % (where, key, value))
        elif kind is dict:
            if not isinstance(value, list):
                raise Bad("%s.%s is no object" % (where, key))
        elif kind is list:
            if not isinstance(value, list):
                raise Bad("%s.%s is no array" % (where, key))
        elif not isinstance(value, kind) or value == "":
            raise Bad("%s.%s: %r is no text" % (where, key, value))


def strings(where, values):
    if not all(isinstance(v, str) for v in values):
        raise Bad("%s holds other than strings" % where)


def check(path):
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        raise Bad("byte-order mark")
    if not data.endswith(b"\r\n"):
        raise Bad("does not end in CR LF")
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        raise Bad("a line break other than CR LF")
    root = json.loads(data.decode("utf-8"), object_pairs_hook=no_duplicates, parse_constant=refuse)
    in_order("root", root, ROOT)
    d = dict(root)
    if "Header" not in d:
        raise Bad("no Header")
    header = d["Header"]
    in_order("Header", header, HEADER)
    h = dict(header)
    if "GenerationSoftware" in h:
        in_order("GenerationSoftware", h["GenerationSoftware"], SOFTWARE)
        strings("GenerationSoftware", [v for _, v in h["GenerationSoftware"]])
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)", h["CreationDate"]):
        raise Bad("CreationDate " + h["CreationDate"])
    if "GeneralSpecs" in d:
        specs = d["GeneralSpecs"]
        typed("GeneralSpecs", specs, SPECS)
        s = dict(specs)
        if "ElectricalTest" not in s:
            raise Bad("GeneralSpecs without ElectricalTest")
        if "ProjectId" in s:
            in_order("ProjectId", s["ProjectId"], PROJECT)
            strings("ProjectId", [v for _, v in s["ProjectId"]])
        if "Size" in s:
            typed("Size", s["Size"], [(k, float) for k in SIZE])
            for k, v in s["Size"]:
                if round(v, 4) != v:
                    raise Bad("Size.%s has more than four decimals: %r" % (k, v))
        for key in ("ViaProtection", "Substrates"):
            if key in s:
                strings(key, s[key])
    for key, table in (("MaterialStackup", MATL), ("DesignRules", RULES), ("FilesAttributes", FILES)):
        for i, entry in enumerate(d.get(key, [])):
            typed("%s[%d]" % (key, i), entry, table)
            e = dict(entry)
            if key == "MaterialStackup" and "Substacks" in e:
                if not all(isinstance(v, int) and not isinstance(v, bool) for v in e["Substacks"]):
                    raise Bad("Substacks holds other than integers")
            if key == "FilesAttributes" and "Path" in e and e.get("FileFormat") is None:
                raise Bad("a path without FileFormat")


failed = False
for name in sys.argv[1:]:
    try:
        check(name)
        print("OK", name)
    except (Bad, ValueError, KeyError) as e:
        print("FAIL", name, e)
        failed = True
sys.exit(1 if failed else 0)

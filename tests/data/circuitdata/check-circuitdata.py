#!/usr/bin/env python3
"""Checks CircuitData packages we write: strict JSON (no NaN, no duplicate keys, UTF-8 without
BOM), version 2 for the package, its products and custom materials, the date and GUID forms.
Prints one line per file; exits 1 when any file fails."""
import json
import re
import sys

DATE = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d"
GUID = r"\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}"


class Bad(Exception):
    pass


def no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise Bad("duplicate key in %s" % keys)
    return dict(pairs)


def refuse(constant):
    raise Bad("non-finite number " + constant)


def check(path):
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        raise Bad("byte-order mark")
    root = json.loads(data.decode("utf-8"), object_pairs_hook=no_duplicates, parse_constant=refuse)
    if list(root) != ["open_trade_transfer_package"]:
        raise Bad("root members %s" % list(root))
    ottp = root["open_trade_transfer_package"]
    if ottp.get("version") != 2:
        raise Bad("package version %r" % ottp.get("version"))
    info = ottp["information"]
    for key in ("created", "updated"):
        if key in info and not re.fullmatch(DATE, info[key]):
            raise Bad("%s %s" % (key, info[key]))
    for name, product in ottp.get("products", {}).items():
        cd = product["circuitdata"]
        if cd["version"] != 2:
            raise Bad("%s: version %r" % (name, cd["version"]))
        for entry in cd.get("layers", []) + cd.get("processes", []):
            if not re.fullmatch(GUID, entry["uuid"]):
                raise Bad("%s: uuid %s" % (name, entry["uuid"]))
    for key, matl in ottp.get("custom", {}).get("materials", {}).get("circuitdata", {}).items():
        if matl.get("version") != 2:
            raise Bad("material %s: version %r" % (key, matl.get("version")))


failed = False
for name in sys.argv[1:]:
    try:
        check(name)
        print("OK", name)
    except (Bad, ValueError, KeyError, TypeError, AttributeError) as e:
        print("FAIL", name, e)
        failed = True
sys.exit(1 if failed else 0)

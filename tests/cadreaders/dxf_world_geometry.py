#!/usr/bin/python3
"""Prints the world geometry of a DXF drawing as ezdxf sees it, in millimetres, one primitive a
line: "L x1 y1 x2 y2", "A cx cy sx sy ex ey" (counter-clockwise from s to e), "C cx cy r", and for
hatches "H paths" followed by "P minx miny maxx maxy" per path. Inserts are expanded with ezdxf's
virtual_entities, polylines into their line and arc segments."""
import math
import sys

from ezdxf import recover
from ezdxf.math import Vec3

doc, auditor = recover.readfile(sys.argv[1])
scale = 25.4 if doc.header.get("$INSUNITS", 0) == 1 else 1.0


def out(kind, *values):
    print(kind, *("%.9f" % (v * scale) for v in values))


def arc(e):
    ocs = e.ocs()
    c = ocs.to_wcs(e.dxf.center)
    s = ocs.to_wcs(e.construction_tool().start_point)
    t = ocs.to_wcs(e.construction_tool().end_point)
    if ocs.uz.z < 0:  # seen from above the arc runs clockwise: from t to s counter-clockwise
        s, t = t, s
    out("A", c.x, c.y, s.x, s.y, t.x, t.y)


def emit(e):
    kind = e.dxftype()
    if kind == "LINE":
        out("L", e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y)
    elif kind == "ARC":
        arc(e)
    elif kind == "CIRCLE":
        c = e.ocs().to_wcs(e.dxf.center)
        out("C", c.x, c.y, e.dxf.radius)
    elif kind in ("LWPOLYLINE", "POLYLINE"):
        for v in e.virtual_entities():
            emit(v)
    elif kind == "INSERT":
        for v in e.virtual_entities():
            emit(v)
    elif kind == "HATCH":
        ocs = e.ocs()
        print("H", len(e.paths))
        for p in e.paths:
            pts = [Vec3(ocs.to_wcs(Vec3(v[0], v[1], e.dxf.elevation.z))) for v in p.vertices]
            out("P", min(q.x for q in pts), min(q.y for q in pts), max(q.x for q in pts), max(q.y for q in pts))


for entity in doc.modelspace():
    emit(entity)

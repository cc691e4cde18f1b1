#!/usr/bin/python3
"""Writes the DXF fixtures of the DXF reader's tests with ezdxf (python3-ezdxf), each passing
`ezdxf audit`: lines, arcs, circles, bulged LWPOLYLINEs, a POLYLINE, a HATCH with an island and
nested, scaled, turned and mirrored INSERTs, once in millimetres and once in inches."""
import os

import ezdxf

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "cadreaders", "dxf")


def drawing(insunits):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = insunits
    # In inches the whole drawing is one more insert, at a tenth of its size, to stay on a board.
    msp = doc.modelspace() if insunits != 1 else doc.blocks.new("ALL")
    msp.add_line((0, 0), (12.5, 0))
    msp.add_line((1, 2), (3, -4), dxfattribs={"lineweight": 25})
    msp.add_arc((5, 5), 2, 10, 100, dxfattribs={"lineweight": 35})
    msp.add_arc((-5, 5), 1.5, 350, 10)
    msp.add_circle((10, 10), 1)
    msp.add_lwpolyline([(20, 0, 0, 0, 0.5), (24, 0, 0, 0, 0), (24, 3, 0, 0, -1), (20, 3)],
                       format="xyseb", close=True)
    msp.add_lwpolyline([(30, 0, 0, 0, 1), (32, 0)], format="xyseb")
    msp.add_polyline2d([(40, 0), (42, 1), (44, 0)], dxfattribs={"flags": 0})
    # an arc drawn in a mirrored object coordinate system
    msp.add_arc((3, 1), 1, 0, 90, dxfattribs={"extrusion": (0, 0, -1)})

    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(50, 0), (60, 0), (60, 10), (50, 10)], is_closed=True, flags=1)
    hatch.paths.add_polyline_path([(53, 3), (57, 3), (57, 7), (53, 7)], is_closed=True, flags=16)

    inner = doc.blocks.new("INNER", base_point=(1, 1))
    inner.add_line((1, 1), (3, 1))
    inner.add_arc((2, 2), 1, 0, 180)
    inner.add_circle((1, 3), 0.5)
    inner.add_lwpolyline([(0, 0, 0, 0, 0.4), (2, 0)], format="xyseb")
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("INNER", (5, 0), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30})
    outer.add_line((0, 0), (0, 4))
    msp.add_blockref("OUTER", (70, 5), dxfattribs={"rotation": 45, "xscale": 1.5, "yscale": 1.5})
    msp.add_blockref("INNER", (90, 5), dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_blockref("OUTER", (100, 5), dxfattribs={"xscale": -1, "rotation": 10})
    if insunits == 1:
        doc.modelspace().add_blockref("ALL", (1, 2), dxfattribs={"xscale": 0.1, "yscale": 0.1, "zscale": 0.1})
    return doc


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, units in (("geometry-mm.dxf", 4), ("geometry-inch.dxf", 1)):
        doc = drawing(units)
        auditor = doc.audit()
        assert not auditor.has_errors, auditor.errors
        doc.saveas(os.path.join(OUT, name))


if __name__ == "__main__":
    main()

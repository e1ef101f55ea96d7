#!/usr/bin/python3
"""Writes the DXF fixtures of the drawing import tests into testdata/dxf/ with ezdxf
(python3-ezdxf), in R12 and R2018 form, and the damaged files made from them. Also writes
curves-samples.txt: 1,000 points on each ellipse and spline of curves.dxf as ezdxf evaluates
them, the oracle the import's deviation is checked against.

    /usr/bin/python3 scripts/make_dxf_fixtures.py
"""
import math
import os

import ezdxf
from ezdxf.math import BSpline

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "testdata", "dxf")


def path(name):
    return os.path.join(OUT, name)


def chains():
    doc = ezdxf.new("R2018", units=4)
    for name in ("A", "B"):
        doc.layers.add(name)
    msp = doc.modelspace()
    # 0.0005 apart: one contour; 0.001 apart: two; a layer change: two.
    msp.add_line((0, 0), (10, 0))
    msp.add_line((10.0005, 0), (10, 10))
    msp.add_line((20, 0), (30, 0))
    msp.add_line((30.001, 0), (30, 10))
    msp.add_line((40, 0), (50, 0), dxfattribs={"layer": "A"})
    msp.add_line((50, 0), (50, 10), dxfattribs={"layer": "B"})
    doc.saveas(path("chains.dxf"))
    return path("chains.dxf")


def polylines():
    doc = ezdxf.new("R2018", units=4)
    doc.layers.add("White", color=7)
    doc.layers.add("Red", color=1)
    true = doc.layers.add("True")
    true.rgb = (10, 20, 30)
    msp = doc.modelspace()
    # Closed, at elevation 5, an arc of bulge 0.5 from the second vertex.
    msp.add_lwpolyline([(0, 0, 0), (10, 0, 0.5), (10, 10, 0), (0, 10, 0)], format="xyb", close=True,
                       dxfattribs={"elevation": 5, "layer": "White"})
    # Open, seen from below: x mirrored, bulges negated.
    msp.add_lwpolyline([(20, 0, 0.25), (30, 0, 0), (30, 10, 0)], format="xyb",
                       dxfattribs={"extrusion": (0, 0, -1), "layer": "Red"})
    msp.add_circle((50, 50, 12), 5, dxfattribs={"layer": "True"})
    doc.saveas(path("polylines.dxf"))


def no_layer_table():
    # Only an entities section: dxflib reads it, and no layer table comes with it.
    with open(path("no-layers.dxf"), "w", newline="\n") as f:
        f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n5\n21\n5\n31\n0\n"
                "0\nENDSEC\n0\nEOF\n")


def code_page():
    doc = ezdxf.new("R12")
    doc.header["$DWGCODEPAGE"] = "ANSI_1252"
    doc.layers.add("Café", color=3)
    doc.modelspace().add_line((0, 0), (1, 1), dxfattribs={"layer": "Café"})
    doc.saveas(path("cafe-r12.dxf"), encoding="cp1252")


def blocks():
    doc = ezdxf.new("R2018", units=4)
    doc.layers.add("Inner")
    doc.layers.add("Outer")
    block = doc.blocks.new("B", base_point=(0, 0))
    block.add_line((0, 0), (10, 0))  # layer "0": takes the insert's layer
    block.add_circle((5, 5), 1, dxfattribs={"layer": "Inner"})
    msp = doc.modelspace()
    msp.add_blockref("B", (50, 50), dxfattribs={"rotation": 90, "xscale": 2, "yscale": 2, "layer": "Outer"})
    msp.add_blockref("B", (0, 100), dxfattribs={"xscale": 2, "yscale": 1, "layer": "Outer"})
    doc.saveas(path("blocks.dxf"))
    # Blocks nested 16 deep import; 17 deep are refused.
    for depth, name in ((16, "nested-16.dxf"), (17, "nested-17.dxf")):
        doc = ezdxf.new("R2018", units=4)
        leaf = doc.blocks.new("L0")
        leaf.add_line((0, 0), (1, 0))
        for level in range(1, depth):
            doc.blocks.new("L%d" % level).add_blockref("L%d" % (level - 1), (0, 0))
        doc.modelspace().add_blockref("L%d" % (depth - 1), (0, 0))
        doc.saveas(path(name))
    # Arrays of arrays: a hundred million lines from a file of a few kilobytes.
    doc = ezdxf.new("R2018", units=4)
    doc.blocks.new("A0").add_line((0, 0), (1, 0))
    for level in (1, 2):
        doc.blocks.new("A%d" % level).add_blockref("A%d" % (level - 1), (0, 0)).grid(size=(100, 100), spacing=(2, 2))
    doc.modelspace().add_blockref("A2", (0, 0)).grid(size=(100, 100), spacing=(500, 500))
    doc.saveas(path("arrays.dxf"))
    # Arrays of an empty block: nothing drawn, a trillion cells walked.
    doc = ezdxf.new("R2018", units=4)
    doc.blocks.new("Empty")
    doc.blocks.new("Grid").add_blockref("Empty", (0, 0)).grid(size=(10000, 10000), spacing=(1, 1))
    doc.modelspace().add_blockref("Grid", (0, 0)).grid(size=(100, 100), spacing=(1, 1))
    doc.saveas(path("empty-arrays.dxf"))
    doc = ezdxf.new("R2018", units=4)
    selfish = doc.blocks.new("Self")
    selfish.add_line((0, 0), (1, 0))
    selfish.add_blockref("Self", (1, 0))
    msp = doc.modelspace()
    msp.add_line((0, 5), (1, 5))
    msp.add_blockref("Self", (0, 0))
    doc.saveas(path("self-insert.dxf"))
    doc = ezdxf.new("R2018", units=4)
    msp = doc.modelspace()
    msp.add_line((0, 5), (1, 5))
    msp.add_blockref("Nowhere", (0, 0))
    doc.saveas(path("missing-block.dxf"))


def curves():
    doc = ezdxf.new("R2018", units=4)
    msp = doc.modelspace()
    ellipse = msp.add_ellipse((10, 10), major_axis=(8, 3), ratio=0.4, start_param=0.3, end_param=5.0)
    spline = msp.add_open_spline([(0, 0), (10, 20), (20, -10), (30, 15), (45, 0)], degree=3)
    doc.saveas(path("curves.dxf"))
    with open(path("curves-samples.txt"), "w") as f:
        f.write("# 1,000 points of each curve of curves.dxf as ezdxf evaluates them: kind x y\n")
        for p in ellipse.vertices([0.3 + (5.0 - 0.3) * i / 999 for i in range(1000)]):
            f.write("ellipse %.12f %.12f\n" % (p.x, p.y))
        curve = BSpline(spline.control_points, order=4, knots=spline.knots)
        end = curve.max_t
        for i in range(1000):
            p = curve.point(end * i / 999)
            f.write("spline %.12f %.12f\n" % (p.x, p.y))


def faces_and_heavy_polylines():
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)])
    msp.add_solid([(20, 0), (30, 0), (20, 10), (30, 10)])
    msp.add_polyline3d([(40, 0, 1), (50, 0, 2), (50, 10, 3)])
    msp.add_polyline2d([(60, 0), (70, 0), (70, 10)], format="xy").vertices[0].dxf.bulge = 1.0
    doc.saveas(path("faces-r12.dxf"))


def hatch_and_text():
    doc = ezdxf.new("R2018", units=4)
    msp = doc.modelspace()
    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    edges = hatch.paths.add_edge_path()
    edges.add_line((20, 0), (30, 0))
    edges.add_line((30, 0), (30, 10))
    edges.add_line((30, 10), (20, 0))
    msp.add_text("Hi", dxfattribs={"height": 10, "insert": (100, 0)})
    doc.saveas(path("hatch-text.dxf"))
    # Turned a quarter: a TEXT (whose angle dxflib hands in radians) and an MTEXT (in degrees).
    doc = ezdxf.new("R2018", units=4)
    msp = doc.modelspace()
    msp.add_text("Hi", dxfattribs={"height": 10, "insert": (0, 0), "rotation": 90})
    msp.add_mtext("Hi", dxfattribs={"char_height": 10, "insert": (100, 0), "rotation": 90})
    # Centred on its point, across and up.
    msp.add_text("Hi", dxfattribs={"height": 10}).set_pos((300, 0), align="MIDDLE_CENTER")
    doc.saveas(path("turned-text.dxf"))


def damaged(source):
    with open(source) as f:
        text = f.read()
    lines = text.split("\n")
    # The first x of the first line, made "nan" and 1e400.
    at = next(i for i, line in enumerate(lines) if line.strip() == "LINE")
    x = next(i for i in range(at, len(lines)) if lines[i].strip() == "10") + 1
    for name, value in (("bad-nan.dxf", "nan"), ("bad-huge.dxf", "1e400")):
        changed = list(lines)
        changed[x] = value
        with open(path(name), "w", newline="\n") as f:
            f.write("\n".join(changed))
    with open(path("truncated.dxf"), "w", newline="\n") as f:
        f.write(text[: len(text) // 2])
    doc = ezdxf.new("R2018", units=4)
    doc.modelspace().add_circle((0, 0), 1)
    doc.modelspace().add_line((0, 0), (5, 0))
    doc.saveas(path("zero-radius.dxf"))
    with open(path("zero-radius.dxf")) as f:
        circle = f.read().split("\n")
    at = next(i for i, line in enumerate(circle) if line.strip() == "CIRCLE")
    r = next(i for i in range(at, len(circle)) if circle[i].strip() == "40") + 1
    circle[r] = "0.0"
    with open(path("zero-radius.dxf"), "w", newline="\n") as f:
        f.write("\n".join(circle))
    ezdxf.readfile(source).saveas(path("binary.dxf"), fmt="bin")


def main():
    os.makedirs(OUT, exist_ok=True)
    source = chains()
    polylines()
    no_layer_table()
    code_page()
    blocks()
    curves()
    faces_and_heavy_polylines()
    hatch_and_text()
    damaged(source)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes the drawings the DXF and DWG import is compared on with an independent reader: with ezdxf
(python3-ezdxf) the same entities in R12, R2000 and R2018 form (outside-r12.dxf, outside-r2000.dxf,
outside-r2018.dxf; R12 has no lightweight polylines, ellipses or splines), a plate of 4 x 2 inches
(inches.dxf), and outside-expected.tsv: what scripts/dxf_reference.py makes of each of them and of
the single-entity DWG samples as LibreDWG's WebAssembly reader hands them over (scripts/dump_dwg.mjs,
when NODE_PATH holds @mlightcad/libredwg-web and CALVORA_DWG_SAMPLES names the samples' folder),
and the DXF forms readdwg.mjs makes of all the samples (testdata/dxf/dwg-forms/).

    NODE_PATH=build/node-tools/node_modules CALVORA_DWG_SAMPLES=../shared/testdata/dwg \\
        /usr/bin/python3 scripts/make_dxf_outside.py
"""
import json
import math
import os
import subprocess
import sys

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
OUT = os.path.join(ROOT, "testdata", "dxf")
sys.path.insert(0, HERE)
import dxf_reference  # noqa: E402

DWG_SAMPLES = ("2018_Arc.dwg", "2018_circle.dwg", "2018_Ellipse.dwg", "2018_Polyline.dwg", "2018_Spline.dwg")


def wave(x0, y0, count, height):
    return [(x0 + 2.0 * i, y0 + height * math.sin(i / 4.0), 0.5 * i) for i in range(count)]


def outside(version):
    doc = ezdxf.new(version, units=4)
    doc.layers.add("Polylines")
    doc.layers.add("Curves")
    msp = doc.modelspace()
    poly = {"layer": "Polylines"}
    curves = {"layer": "Curves"}
    # A lightweight polyline of 7 vertices, then heavy ones of 51: each keeps all its vertices.
    if version != "R12":
        msp.add_lwpolyline([(0, 0, 0), (10, 0, 0.4), (20, 5, 0), (30, 0, 0), (40, 5, -0.3), (50, 0, 0), (60, 8, 0)],
                           format="xyb", dxfattribs=poly)
    else:
        msp.add_polyline2d([(0, 0), (10, 0), (20, 5), (30, 0), (40, 5), (50, 0), (60, 8)], dxfattribs=poly)
    msp.add_polyline3d(wave(0, 30, 51, 6), dxfattribs=poly)
    msp.add_polyline2d([(x, y) for x, y, _ in wave(0, 60, 51, 4)], dxfattribs=poly)
    closed = msp.add_polyline2d([(120, 0), (160, 0), (160, 30), (120, 30)], dxfattribs=poly)
    closed.close(True)
    msp.add_line((0, -20), (50, -25))
    msp.add_circle((200, 20), 12, dxfattribs=curves)
    msp.add_arc((200, 70), 15, 30, 250, dxfattribs=curves)
    block = doc.blocks.new("Part")
    if version != "R12":
        msp.add_ellipse((260, 20), major_axis=(20, 5), ratio=0.4, dxfattribs=curves)
        fits = [(0, 100), (20, 130), (45, 110), (70, 140), (90, 105)]
        # Fit points with both end tangents, with none, and closed.
        spline = msp.add_spline(fits, dxfattribs=curves)
        spline.dxf.start_tangent = (0.0, 1.0, 0.0)
        spline.dxf.end_tangent = (1.0, -1.0, 0.0)
        msp.add_spline([(x + 120, y) for x, y in fits], dxfattribs=curves)
        ring = msp.add_spline([(260, 100), (300, 110), (310, 150), (270, 160), (250, 130)], dxfattribs=curves)
        ring.closed = True
        # By control points.
        msp.add_open_spline([(0, 180), (20, 210), (40, 170), (60, 200), (80, 190)], degree=3, dxfattribs=curves)
        # A spline of fit points in a block, inserted turned and scaled.
        block.add_spline([(0, 0), (10, 12), (25, 4), (40, 15)])
    else:
        block.add_polyline2d([(0, 0), (10, 12), (25, 4), (40, 15)])
    block.add_circle((20, -10), 4)
    msp.add_blockref("Part", (150, 200), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30})
    msp.add_blockref("Part", (260, 200))
    name = "outside-%s.dxf" % version.lower()
    doc.saveas(os.path.join(OUT, name))
    return name


def inches():
    doc = ezdxf.new("R2018", units=1)
    doc.modelspace().add_lwpolyline([(0, 0), (4, 0), (4, 2), (0, 2)], close=True)
    doc.modelspace().add_circle((2, 1), 0.5)
    doc.saveas(os.path.join(OUT, "inches.dxf"))
    return "inches.dxf"


def from_libredwg(drawing):
    """An ezdxf drawing of the entities LibreDWG's WebAssembly reader hands over (its JSON)."""
    doc = ezdxf.new("R2018", units=int(drawing.get("units") or 0))
    msp = doc.modelspace()
    xyz = lambda p: (p.get("x", 0.0), p.get("y", 0.0), p.get("z", 0.0))
    for e in drawing["entities"]:
        kind = e["type"]
        if kind == "LINE":
            msp.add_line(xyz(e["startPoint"]), xyz(e["endPoint"]))
        elif kind == "CIRCLE":
            msp.add_circle(xyz(e["center"]), e["radius"])
        elif kind == "ARC":
            msp.add_arc(xyz(e["center"]), e["radius"], math.degrees(e["startAngle"]), math.degrees(e["endAngle"]))
        elif kind == "ELLIPSE":
            msp.add_ellipse(xyz(e["center"]), xyz(e["majorAxisEndPoint"]), e["axisRatio"], e["startAngle"],
                            e["endAngle"])
        elif kind == "LWPOLYLINE":
            # LibreDWG keeps the drawing's flags: 512 is the closed bit.
            msp.add_lwpolyline([(v["x"], v["y"], v.get("bulge", 0.0)) for v in e["vertices"]], format="xyb",
                               close=bool(e.get("flag", 0) & 512))
        elif kind == "SPLINE" and not e.get("controlPoints"):
            spline = msp.add_spline([xyz(p) for p in e["fitPoints"]])
            for name in ("startTangent", "endTangent"):
                t = xyz(e.get(name) or {})
                if any(t):
                    setattr(spline.dxf, "start_tangent" if name == "startTangent" else "end_tangent", t)
    return doc


def dwg_forms(folder):
    script = os.path.join(HERE, "dump_dwg.mjs")
    for name in DWG_SAMPLES:
        dump = subprocess.run(["node", script, os.path.join(folder, name)], check=True, capture_output=True)
        yield name, dxf_reference.stats_line(dxf_reference.doc_stats(from_libredwg(json.loads(dump.stdout))))


def write_dwg_forms(folder):
    """The DXF text readdwg.mjs hands the reader for each DWG sample, into testdata/dxf/dwg-forms/: the
    tests read them without node, and the fuzz targets start from them."""
    script = os.path.join(ROOT, "resources", "dwg", "readdwg.mjs")
    forms = os.path.join(OUT, "dwg-forms")
    os.makedirs(forms, exist_ok=True)
    for name in sorted(os.listdir(folder)):
        if name.endswith(".dwg"):
            out = os.path.join(forms, name[:-4] + ".dxf")
            subprocess.run(["node", script, os.path.join(folder, name), out], check=True)


def main():
    names = [outside(v) for v in ("R12", "R2000", "R2018")] + [inches()]
    lines = ["%s\t%s" % (name, dxf_reference.line(os.path.join(OUT, name))) for name in names]
    samples = os.environ.get("CALVORA_DWG_SAMPLES")
    if samples:
        lines += ["%s\t%s" % pair for pair in dwg_forms(samples)]
        write_dwg_forms(samples)
    with open(os.path.join(OUT, "outside-expected.tsv"), "w", newline="\n") as f:
        f.write("# file\tcontours\tlength\tarea\tlow x\tlow y\thigh x\thigh y (millimetres)\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

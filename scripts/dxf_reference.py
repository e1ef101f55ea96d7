#!/usr/bin/python3
"""The geometry of a DXF file as an independent reader sees it: ezdxf reads the file, expands the
inserts and flattens every curve; a spline given by fit points alone is interpolated here in
B-spline form with ezdxf's basis functions (chord-length parameters, the file's end tangents where
given, else a second derivative of 0; a closed one twice differentiable across its first point),
as CAD programs build it. The drawing's $INSUNITS scale it into millimetres.

Prints one line: the contour count, the total length, the total area of the closed contours and
the bounds (x, y low, x, y high), tab-separated.

    /usr/bin/python3 scripts/dxf_reference.py drawing.dxf
"""
import math
import os
import sys

import numpy
from ezdxf import recover
from ezdxf import units
from ezdxf.math import Basis, BSpline, Vec3

DEBUG = os.environ.get("DXF_REFERENCE_DEBUG") == "1"

# The largest distance of a flattened curve from the curve, in millimetres.
FLATNESS = 0.00005


def chord_parameters(points):
    lengths = [0.0]
    for p, q in zip(points, points[1:]):
        lengths.append(lengths[-1] + p.distance(q))
    return [s / lengths[-1] for s in lengths], lengths[-1]


def fit_spline(points, start, end, closed):
    """The cubic B-spline through the fit points, as control points and knots."""
    points = [p for i, p in enumerate(points) if i == 0 or not p.isclose(points[i - 1], abs_tol=1e-12)]
    if closed and len(points) > 2 and not points[0].isclose(points[-1], abs_tol=1e-9):
        points.append(points[0])
    closed = closed and len(points) > 3
    t, total = chord_parameters(points)
    count = len(points) + 2
    knots = [0.0] * 4 + t[1:-1] + [1.0] * 4
    basis = Basis(knots, order=4, count=count)

    def row(u, derivative):
        span = basis.find_span(u)
        values = basis.basis_funcs_derivatives(span, u, n=2)[derivative]
        line = [0.0] * count
        for k, v in enumerate(values):
            line[span - 3 + k] = v
        return line

    rows = [row(u, 0) for u in t]
    right = [list(p) for p in points]
    if closed:
        rows.append([a - b for a, b in zip(row(0.0, 1), row(1.0, 1))])
        rows.append([a - b for a, b in zip(row(0.0, 2), row(1.0, 2))])
        right += [[0.0, 0.0, 0.0], [0.0, 0.0, 0.0]]
    else:
        for u, tangent in ((0.0, start), (1.0, end)):
            if tangent is not None and tangent.magnitude > 1e-12:
                rows.append(row(u, 1))
                right.append(list(tangent.normalize(total)))
            else:
                rows.append(row(u, 2))
                right.append([0.0, 0.0, 0.0])
    control = numpy.linalg.solve(numpy.array(rows), numpy.array(right))
    return BSpline([Vec3(*c) for c in control], order=4, knots=knots)


def entities(layout_entities):
    for e in layout_entities:
        if e.dxftype() == "INSERT":
            yield from entities(e.virtual_entities())
        else:
            yield e


def polyline_of(e, sagitta):
    """The entity's points along its curve, each curve by its own exact flattening (ezdxf's paths
    stand for circles and arcs with cubic curves, 0.027 % off)."""
    kind = e.dxftype()
    if kind == "SPLINE" and e.control_point_count() == 0 and e.fit_point_count() > 0:
        start = Vec3(e.dxf.start_tangent) if e.dxf.hasattr("start_tangent") else None
        end = Vec3(e.dxf.end_tangent) if e.dxf.hasattr("end_tangent") else None
        curve = fit_spline(Vec3.list(e.fit_points), start, end, e.closed)
        return list(curve.flattening(sagitta / 2, segments=8))
    if kind == "SPLINE":
        return list(e.construction_tool().flattening(sagitta / 2, segments=8))
    if kind in ("CIRCLE", "ARC"):
        return list(e.flattening(sagitta))
    if kind == "ELLIPSE":
        return list(e.flattening(sagitta, segments=16))
    if kind == "LINE":
        return [Vec3(e.dxf.start), Vec3(e.dxf.end)]
    if kind in ("LWPOLYLINE", "POLYLINE"):
        # Its segments, lines and arcs, in order.
        points = []
        for part in e.virtual_entities():
            piece = polyline_of(part, sagitta)
            # An arc runs anticlockwise whichever way its segment goes.
            if points and piece and points[-1].distance(piece[-1]) < points[-1].distance(piece[0]):
                piece.reverse()
            for p in piece:
                if not points or not points[-1].isclose(p, abs_tol=1e-9):
                    points.append(p)
        return points
    return []


def stats(file_name):
    # The recovering read takes files without the subclass markers of R2000 on, as older writers leave them.
    doc, _ = recover.readfile(file_name)
    return doc_stats(doc)


def doc_stats(doc):
    code = doc.header.get("$INSUNITS", 0)
    scale = units.conversion_factor(code, units.MM) if code else 1.0
    count, length, area = 0, 0.0, 0.0
    low, high = [math.inf, math.inf], [-math.inf, -math.inf]
    for e in entities(doc.modelspace()):
        points = [Vec3(p.x * scale, p.y * scale, 0.0) for p in polyline_of(e, FLATNESS / scale)]
        if DEBUG:
            print(e.dxftype(), len(points), sum(p.distance(q) for p, q in zip(points, points[1:])), file=sys.stderr)
        if len(points) < 2:
            continue
        count += 1
        length += sum(p.distance(q) for p, q in zip(points, points[1:]))
        if points[0].isclose(points[-1], abs_tol=1e-6):
            area += abs(sum(p.x * q.y - q.x * p.y for p, q in zip(points, points[1:]))) / 2.0
        for p in points:
            low = [min(low[0], p.x), min(low[1], p.y)]
            high = [max(high[0], p.x), max(high[1], p.y)]
    return count, length, area, low, high


def line(file_name):
    return stats_line(stats(file_name))


def stats_line(values):
    count, length, area, low, high = values
    return "\t".join([str(count)] + ["%.6f" % v for v in (length, area, low[0], low[1], high[0], high[1])])


if __name__ == "__main__":
    print(line(sys.argv[1]))

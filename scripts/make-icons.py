#!/usr/bin/env python3
"""Writes the command icons, resources/icons/<name>.svg, from the drawings below.

Every picture is a line drawing on a 24 x 24 grid: dark strokes 1.5 wide with round ends, one
orange accent for what the command does (the tool, the pass, the moved part), and a pale tint of
the accent for material. Run it after changing a drawing and commit the files it writes.
"""
import math
import pathlib
import sys

INK = "#2d3138"
ACCENT = "#e4701e"
TINT = "#f6d9c2"


def attrs(colour=INK, fill="none", width=1.5, dash=None):
    a = f'fill="{fill}" stroke="{colour}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"'
    if dash:
        a += f' stroke-dasharray="{dash}"'
    return a


def path(d, **k):
    return f'<path d="{d}" {attrs(**k)}/>'


def line(x1, y1, x2, y2, **k):
    return path(f"M{x1} {y1}L{x2} {y2}", **k)


def poly(points, closed=False, **k):
    d = "M" + "L".join(f"{x} {y}" for x, y in points) + ("Z" if closed else "")
    return path(d, **k)


def rect(x, y, w, h, r=0, **k):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" {attrs(**k)}/>'


def circle(cx, cy, r, **k):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" {attrs(**k)}/>'


def ellipse(cx, cy, rx, ry, **k):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" {attrs(**k)}/>'


def dot(cx, cy, r=1.2, colour=INK):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{colour}"/>'


def node(cx, cy, colour=ACCENT):
    return rect(cx - 1.3, cy - 1.3, 2.6, 2.6, colour=colour, fill="#ffffff", width=1)


def arrow(x1, y1, x2, y2, colour=ACCENT, head=2.6, width=1.5):
    """A straight arrow from (x1, y1) to a filled head at (x2, y2)."""
    a = math.atan2(y2 - y1, x2 - x1)
    bx, by = x2 - head * math.cos(a), y2 - head * math.sin(a)
    px, py = -math.sin(a) * head * 0.6, math.cos(a) * head * 0.6
    head_pts = [(x2, y2), (round(bx + px, 2), round(by + py, 2)), (round(bx - px, 2), round(by - py, 2))]
    return line(x1, y1, round(bx, 2), round(by, 2), colour=colour, width=width) + poly(
        head_pts, closed=True, colour=colour, fill=colour, width=1)


def head(x, y, angle_deg, colour=ACCENT, size=2.6):
    """A filled arrow head at (x, y) pointing along the angle."""
    a = math.radians(angle_deg)
    bx, by = x - size * math.cos(a), y - size * math.sin(a)
    px, py = -math.sin(a) * size * 0.6, math.cos(a) * size * 0.6
    return poly([(x, y), (round(bx + px, 2), round(by + py, 2)), (round(bx - px, 2), round(by - py, 2))],
                closed=True, colour=colour, fill=colour, width=1)


def zigzag(x, y, w, h, n, **k):
    pts = []
    for i in range(n + 1):
        yy = y + h * i / n
        pts += [(x, round(yy, 2)), (x + w, round(yy, 2))] if i % 2 == 0 else [(x + w, round(yy, 2)), (x, round(yy, 2))]
    return poly(pts, **k)


def page(x=5, y=3, w=14, h=18, fold=4, **k):
    return poly([(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)], closed=True, **k) + \
        poly([(x + w - fold, y), (x + w - fold, y + fold), (x + w, y + fold)], **k)


def block(x=3, y=15, w=18, h=5):
    """Material seen from the side: a tinted slab."""
    return rect(x, y, w, h, 0.5, fill=TINT)


def endmill(cx, top, bottom, w=3):
    """A router bit from its shank's top down to its cutting end, in the accent."""
    return rect(cx - w / 2, top, w, bottom - top, 0.5, colour=ACCENT, fill="#ffffff") + \
        line(cx - w / 2, top + (bottom - top) * 0.45, cx + w / 2, top + (bottom - top) * 0.6, colour=ACCENT, width=1)


def magnifier(cx=10, cy=10, r=6):
    return circle(cx, cy, r) + line(cx + r * 0.72, cy + r * 0.72, 20.5, 20.5, width=2.5)


def window_pane(x, y, w, h):
    return rect(x, y, w, h, 1) + line(x, y + 2.5, x + w, y + 2.5, width=1)


def letter_t(x, y, s=1.0, colour=INK, width=2):
    return path(f"M{x} {y}h{10 * s}M{x + 5 * s} {y}v{13 * s}", colour=colour, width=width)


def cursor(x, y, s=1.0, colour=INK, fill="#ffffff"):
    pts = [(0, 0), (0, 12), (3, 9), (5.5, 14), (7.5, 13), (5, 8), (9, 8)]
    return poly([(round(x + px * s, 2), round(y + py * s, 2)) for px, py in pts], closed=True, colour=colour,
                fill=fill, width=1.2)


def bump(x=3, base=19, w=18, top=7, **k):
    """A relief's section: a dome over its base line."""
    return path(f"M{x} {base}C{x + w * 0.25} {base} {x + w * 0.25} {top} {x + w / 2} {top}"
                f"C{x + w * 0.75} {top} {x + w * 0.75} {base} {x + w} {base}", **k)


def cube(x=4, y=5, s=10, d=5, **k):
    return poly([(x, y + d), (x + s, y + d), (x + s, y + d + s), (x, y + d + s)], closed=True, **k) + \
        poly([(x, y + d), (x + d, y), (x + s + d, y), (x + s, y + d)], closed=True, **k) + \
        poly([(x + s, y + d), (x + s + d, y), (x + s + d, y + s), (x + s, y + d + s)], closed=True, **k)


def star_points(cx, cy, ro, ri, n=5, start=-90):
    pts = []
    for i in range(2 * n):
        r = ro if i % 2 == 0 else ri
        a = math.radians(start + i * 180 / n)
        pts.append((round(cx + r * math.cos(a), 2), round(cy + r * math.sin(a), 2)))
    return pts


def floppy(x=4, y=4, s=16, **k):
    return poly([(x, y), (x + s - 3, y), (x + s, y + 3), (x + s, y + s), (x, y + s)], closed=True, **k) + \
        rect(x + 3.5, y, s - 8, 5, **k)


def bars(horizontal, anchor, lengths, start, gap=5, thick=3.2, align="start"):
    """Filled bars of the given lengths, one under another (or side by side), placed at the anchor."""
    out = []
    for i, n in enumerate(lengths):
        pos = start + i * gap
        a = anchor if align == "start" else anchor - n if align == "end" else anchor - n / 2
        if horizontal:
            out.append(rect(a, pos, n, thick, 0.6, fill=TINT, width=1.2))
        else:
            out.append(rect(pos, a, thick, n, 0.6, fill=TINT, width=1.2))
    return "".join(out)


ICONS = {}


def icon(name):
    def register(fn):
        ICONS[name] = fn
        return fn
    return register


# -- Files and editing
ICONS["file-new"] = lambda: page() + line(12, 13, 12, 19, colour=ACCENT, width=2) + line(9, 16, 15, 16, colour=ACCENT, width=2)
ICONS["file-open"] = lambda: path("M2.5 6.5V19h16.5l2.5-8H7L4.5 19", fill="none") + path("M2.5 6.5V5h6l1.5 2h7v4")
ICONS["file-save"] = lambda: floppy() + rect(7, 13, 10, 7, fill=TINT, width=1.2) + line(9, 16, 15, 16, width=1)
ICONS["import-vectors"] = lambda: path("M3 19C6 9 12 21 16 11", colour=INK) + node(3, 19, INK) + node(16, 11, INK) + \
    arrow(19, 3, 19, 12)
ICONS["import-bitmap"] = lambda: rect(2.5, 8, 13, 12, 1) + poly([(4, 18), (8, 13), (11, 16), (12.5, 14.5), (14.5, 18)], width=1.2) + \
    dot(12, 11) + arrow(19, 3, 19, 12)
ICONS["job-setup"] = lambda: poly([(3, 14), (13, 9), (21, 13), (11, 18)], closed=True, fill=TINT) + \
    path("M3 14v3l8 4 10-5v-3M11 18v3") + arrow(3, 14, 3, 5, head=2.2) + arrow(3, 14, 9, 11, head=2.2)
ICONS["undo"] = lambda: path("M6 9h9a5 5 0 0 1 0 10H9") + head(3.5, 9, 180, INK)
ICONS["redo"] = lambda: path("M18 9H9a5 5 0 0 0 0 10h6") + head(20.5, 9, 0, INK)
ICONS["cut"] = lambda: circle(7, 17.5, 3) + circle(17, 17.5, 3) + line(9, 15, 17, 3, colour=ACCENT) + line(15, 15, 7, 3, colour=ACCENT)
ICONS["copy"] = lambda: rect(3.5, 3.5, 11, 13, 1) + rect(9.5, 8, 11, 13, 1, fill=TINT)
ICONS["paste"] = lambda: rect(4, 5, 13, 16, 1) + rect(7.5, 3, 6, 4, 1, fill="#ffffff") + rect(11, 11, 9, 10, 1, colour=ACCENT, fill="#ffffff")
ICONS["delete"] = lambda: path("M5 7h14M10 7V4.5h4V7M6.5 7l1 13.5h9l1-13.5") + line(10.5, 10.5, 10.5, 17.5, width=1.2) + \
    line(13.5, 10.5, 13.5, 17.5, width=1.2)

# -- Views
ICONS["zoom-selection"] = lambda: magnifier() + rect(7, 7, 6, 6, colour=ACCENT, dash="1.5 1.2", width=1.2)
ICONS["zoom-tool"] = lambda: magnifier() + line(7, 10, 13, 10, colour=ACCENT, width=2) + line(10, 7, 10, 13, colour=ACCENT, width=2)
ICONS["zoom-all"] = lambda: path("M3 7V3h4M17 3h4v4M21 17v4h-4M7 21H3v-4") + rect(7, 8, 10, 8, fill=TINT, colour=ACCENT)
ICONS["pan-tool"] = lambda: line(12, 4, 12, 20) + line(4, 12, 20, 12) + head(12, 2.5, -90) + head(12, 21.5, 90) + \
    head(2.5, 12, 180) + head(21.5, 12, 0)
ICONS["view-2d"] = lambda: rect(3, 4, 18, 16, 1) + path("M6 16c2-7 5-7 6-3s4 4 6-4", colour=ACCENT)
ICONS["view-3d"] = lambda: cube(4, 4, 11, 5, fill=TINT)
ICONS["tile-vertically"] = lambda: window_pane(2.5, 4, 9, 16) + window_pane(12.5, 4, 9, 16)
ICONS["tile-horizontally"] = lambda: window_pane(3, 2.5, 18, 9) + window_pane(3, 12.5, 18, 9)

# -- Drawing vectors
ICONS["circle"] = lambda: circle(12, 12, 8) + dot(12, 12) + line(12, 12, 17.66, 6.34, colour=ACCENT) + node(17.66, 6.34)
ICONS["ellipse"] = lambda: ellipse(12, 12, 9.5, 5.5) + line(2.5, 12, 21.5, 12, colour=ACCENT, dash="1.5 1.5", width=1) + \
    line(12, 6.5, 12, 17.5, colour=ACCENT, dash="1.5 1.5", width=1)
ICONS["rectangle"] = lambda: rect(3.5, 6, 17, 12) + node(3.5, 6) + node(20.5, 18)
ICONS["polygon"] = lambda: poly([(12, 3), (19.8, 7.5), (19.8, 16.5), (12, 21), (4.2, 16.5), (4.2, 7.5)], closed=True) + \
    node(12, 3) + dot(12, 12, 1, ACCENT)
ICONS["star"] = lambda: poly(star_points(12, 12.5, 9.5, 4), closed=True) + dot(12, 12.5, 1, ACCENT)
ICONS["polyline"] = lambda: poly([(3, 18), (8, 7), (14, 15), (20, 5)]) + node(3, 18) + node(8, 7) + node(14, 15) + node(20, 5)
ICONS["arc"] = lambda: path("M4 17A9 9 0 0 1 20 17") + node(4, 17) + node(20, 17) + dot(12, 20.5, 1, ACCENT) + \
    line(12, 20.5, 12, 8.5, colour=ACCENT, dash="1.2 1.2", width=1)
ICONS["draw-curve"] = lambda: path("M3 17c3-9 6 2 9-4s5-4 6-6") + \
    poly([(17, 8), (20.5, 2.5), (22, 3.5), (18.5, 9)], closed=True, colour=ACCENT, fill="#ffffff", width=1.2)
ICONS["text"] = lambda: letter_t(7, 5, 1.0)
ICONS["text-auto-layout"] = lambda: rect(2.5, 3.5, 19, 17, 1, colour=ACCENT, dash="2 1.5", width=1.2) + letter_t(8, 7, 0.8) + \
    head(21, 12, 0) + head(3, 12, 180)
ICONS["convert-to-curves"] = lambda: path("M5 5h12v4h-4v11H9V9H5Z", width=1.2) + node(5, 5) + node(17, 5) + node(13, 20) + node(9, 20)
ICONS["group"] = lambda: rect(2.5, 2.5, 19, 19, 1, colour=ACCENT, width=1.2) + circle(8.5, 9, 3.5, fill=TINT) + rect(11, 12, 7, 6, fill=TINT)
ICONS["ungroup"] = lambda: rect(3, 3, 10, 10, 1, colour=ACCENT, dash="1.5 1.2", width=1.2) + circle(8, 8, 3, fill=TINT) + \
    rect(12, 12, 9, 9, 1, colour=ACCENT, dash="1.5 1.2", width=1.2) + rect(14, 14, 5, 5, fill=TINT)
ICONS["measure"] = lambda: poly([(2, 15), (15, 2), (22, 9), (9, 22)], closed=True, fill=TINT) + \
    path("M5.5 11.5l2 2M8.5 8.5l3 3M11.5 5.5l2 2", width=1.2) + line(5, 19, 19, 5, colour=ACCENT, dash="1.5 1.5", width=1)
ICONS["wrap-text"] = lambda: path("M3 19Q12 5 21 19", colour=ACCENT) + path("M5 13v-4M4 9h2M11 8V4M10 4h2M17 12V8M16 8h2", width=1.5)
ICONS["fit-vectors"] = lambda: rect(2.5, 2.5, 19, 19, 1) + circle(12, 12, 3, fill=TINT) + arrow(8, 8, 4.5, 4.5, head=2.2) + \
    arrow(16, 16, 19.5, 19.5, head=2.2) + arrow(16, 8, 19.5, 4.5, head=2.2) + arrow(8, 16, 4.5, 19.5, head=2.2)
ICONS["dimension"] = lambda: line(4, 6, 4, 20) + line(20, 6, 20, 20) + line(5, 11, 19, 11, colour=ACCENT) + head(4.5, 11, 180) + \
    head(19.5, 11, 0) + line(9, 16, 15, 16, width=1.2)
ICONS["distort"] = lambda: path("M4 6Q12 1 20 6V18Q12 23 4 18Z", fill=TINT) + path("M4 12Q12 8 20 12", width=1, colour=ACCENT) + \
    node(4, 6) + node(20, 6) + node(4, 18) + node(20, 18)
ICONS["vector-boundary"] = lambda: circle(8, 9, 2.5, fill=TINT) + rect(13, 6, 5, 5, fill=TINT) + poly([(7, 18), (10, 14), (13, 18)], closed=True, fill=TINT) + \
    path("M4 9a4 4 0 0 1 4-5h11v9l-4 7H8a5 5 0 0 1-4-4Z", colour=ACCENT, width=1.2)
ICONS["fillet"] = lambda: path("M4 20V10a6 6 0 0 1 6-6h10", colour=INK) + path("M4 10V4h6", dash="1.5 1.5", width=1) + \
    path("M4 10a6 6 0 0 1 6-6", colour=ACCENT, width=2)
ICONS["extend"] = lambda: line(20, 3, 20, 21) + line(3, 16, 11, 11) + line(11, 11, 20, 5.4, colour=ACCENT, dash="2 1.5") + node(11, 11)
ICONS["curve-fit"] = lambda: poly([(3, 17), (5, 12), (7, 14), (9, 8), (11, 10), (13, 6), (15, 10), (17, 9), (19, 14), (21, 13)], width=1) + \
    path("M3 16C7 6 14 4 21 13", colour=ACCENT, width=2)
ICONS["join"] = lambda: path("M3 17C5 9 8 9 9 12") + path("M15 12C16 9 19 9 21 17") + line(9, 12, 15, 12, colour=ACCENT, dash="1.8 1.4") + \
    node(9, 12) + node(15, 12)
ICONS["block-copy"] = lambda: rect(3, 3, 7, 7, 1, fill=TINT) + rect(14, 3, 7, 7, 1, colour=ACCENT) + rect(3, 14, 7, 7, 1, colour=ACCENT) + \
    rect(14, 14, 7, 7, 1, colour=ACCENT)
ICONS["circular-copy"] = lambda: circle(12, 12, 7, dash="1.5 1.5", width=1) + circle(12, 4.5, 2.3, fill=TINT) + \
    "".join(circle(round(12 + 7.5 * math.sin(math.radians(a)), 2), round(12 - 7.5 * math.cos(math.radians(a)), 2), 2.3, colour=ACCENT)
            for a in (72, 144, 216, 288)) + dot(12, 12, 1)
ICONS["paste-along-vectors"] = lambda: path("M3 19C7 5 16 22 21 6", width=1) + \
    "".join(rect(x - 1.8, y - 1.8, 3.6, 3.6, 0.5, colour=ACCENT, fill=TINT) for x, y in ((4.5, 14.5), (10, 11.5), (15.5, 13.5), (20, 8.5)))
ICONS["plate-production"] = lambda: rect(2.5, 5, 19, 14, 1.5, fill=TINT) + dot(5, 7.5, 1, ACCENT) + dot(19, 7.5, 1, ACCENT) + \
    dot(5, 16.5, 1, ACCENT) + dot(19, 16.5, 1, ACCENT) + line(8, 10, 16, 10, width=1.6) + line(9, 14, 15, 14, width=1.2)
ICONS["nesting"] = lambda: rect(2.5, 2.5, 19, 19, 0.5) + rect(4.5, 4.5, 7, 9, colour=ACCENT, fill=TINT, width=1.2) + \
    circle(16.5, 8, 3.2, colour=ACCENT, fill=TINT, width=1.2) + poly([(13, 19.5), (20, 19.5), (20, 13)], closed=True, colour=ACCENT, fill=TINT, width=1.2) + \
    rect(4.5, 15.5, 7, 4, colour=ACCENT, fill=TINT, width=1.2)

# -- Selecting and transforming
ICONS["select"] = lambda: cursor(7, 4, 1.2)
ICONS["node-edit"] = lambda: path("M3 19C5 9 12 7 20 6") + line(6, 5, 14, 13, colour=ACCENT, width=1) + dot(6, 5, 1.3, ACCENT) + \
    dot(14, 13, 1.3, ACCENT) + node(10, 9, INK)
ICONS["transform-select"] = lambda: rect(3, 3, 13, 13, dash="1.5 1.5", width=1) + node(3, 3, ACCENT) + node(16, 3, ACCENT) + \
    node(3, 16, ACCENT) + node(16, 16, ACCENT) + cursor(13, 10, 0.9)
ICONS["move"] = lambda: rect(3, 11, 8, 8, 1, dash="1.5 1.3", width=1) + rect(13, 4, 8, 8, 1, fill=TINT) + arrow(7.5, 14.5, 14, 9)
ICONS["size"] = lambda: rect(3, 10, 7, 7, 1, fill=TINT) + rect(3, 3, 18, 18, 1, dash="1.5 1.3", width=1) + arrow(10, 10, 18, 5)
ICONS["rotate"] = lambda: poly([(8, 18), (16, 18), (12, 10)], closed=True, fill=TINT) + path("M5 11A7.5 7.5 0 0 1 19 8", colour=ACCENT) + \
    head(19.6, 9.6, 70)
ICONS["mirror"] = lambda: line(12, 2.5, 12, 21.5, colour=ACCENT, dash="2 1.5", width=1.2) + poly([(10, 6), (10, 18), (3, 18)], closed=True, fill=TINT) + \
    poly([(14, 6), (14, 18), (21, 18)], closed=True)
ICONS["align-objects"] = lambda: line(12, 2.5, 12, 21.5, colour=ACCENT, width=1.2) + rect(4, 4, 6, 5, 0.5, fill=TINT) + \
    rect(15, 15, 6, 5, 0.5, fill=TINT) + arrow(10, 6.5, 11.5, 6.5, head=1.6, width=1) + arrow(15, 17.5, 12.5, 17.5, head=1.6, width=1)
ICONS["text-edit"] = lambda: letter_t(3, 5, 0.9) + path("M17 5h4M19 5v14M17 19h4", colour=ACCENT, width=1.5)
ICONS["trim"] = lambda: line(3, 12, 14, 12) + line(14, 12, 21, 12, dash="1.5 1.5", width=1) + line(14, 3, 14, 21) + \
    path("M16 8l4 8M20 8l-4 8", colour=ACCENT, width=1.8)

# -- Combining and offsetting
ICONS["weld"] = lambda: path("M12 6.8A6 6 0 1 0 12 17.2A6 6 0 1 0 12 6.8Z", fill=TINT, colour=ACCENT) + \
    path("M12 6.8A6 6 0 0 1 12 17.2", dash="1.2 1.2", width=0.8)
ICONS["subtract"] = lambda: path("M4 5h12v3.6A5 5 0 0 0 16 18.4V20H4Z", fill=TINT) + circle(17, 13.5, 5, colour=ACCENT, dash="1.5 1.2", width=1)
ICONS["intersect"] = lambda: circle(9, 12, 6) + circle(15, 12, 6) + path("M12 6.8A6 6 0 0 1 12 17.2A6 6 0 0 1 12 6.8Z", fill=TINT, colour=ACCENT)
ICONS["offset"] = lambda: rect(7, 7, 10, 10, 1, fill=TINT) + rect(3, 3, 18, 18, 5, colour=ACCENT)

# -- Alignment
ICONS["centre-on-material"] = lambda: rect(2.5, 3.5, 19, 17, 0.5) + rect(9, 9.5, 6, 5, 0.5, fill=TINT) + \
    line(12, 3.5, 12, 20.5, colour=ACCENT, dash="1.5 1.2", width=1) + line(2.5, 12, 21.5, 12, colour=ACCENT, dash="1.5 1.2", width=1)
ICONS["centre-material-horizontally"] = lambda: rect(2.5, 3.5, 19, 17, 0.5) + line(12, 3.5, 12, 20.5, colour=ACCENT, dash="1.5 1.2", width=1) + \
    rect(9.5, 9, 5, 6, 0.5, fill=TINT) + arrow(4, 12, 8.5, 12, head=2, width=1.2) + arrow(20, 12, 15.5, 12, head=2, width=1.2)
ICONS["centre-material-vertically"] = lambda: rect(2.5, 3.5, 19, 17, 0.5) + line(2.5, 12, 21.5, 12, colour=ACCENT, dash="1.5 1.2", width=1) + \
    rect(9, 9.5, 6, 5, 0.5, fill=TINT) + arrow(12, 4.5, 12, 8.5, head=2, width=1.2) + arrow(12, 19.5, 12, 15.5, head=2, width=1.2)
ICONS["align-left"] = lambda: line(4, 3, 4, 21, colour=ACCENT, width=2) + bars(True, 5.5, [14, 9, 12], 5)
ICONS["align-right"] = lambda: line(20, 3, 20, 21, colour=ACCENT, width=2) + bars(True, 18.5, [14, 9, 12], 5, align="end")
ICONS["align-top"] = lambda: line(3, 4, 21, 4, colour=ACCENT, width=2) + bars(False, 5.5, [14, 9, 12], 5)
ICONS["align-bottom"] = lambda: line(3, 20, 21, 20, colour=ACCENT, width=2) + bars(False, 18.5, [14, 9, 12], 5, align="end")
ICONS["centre-on-reference"] = lambda: rect(3, 3, 18, 18, 1) + rect(8, 8, 8, 8, 0.5, fill=TINT) + dot(12, 12, 1.3, ACCENT) + \
    path("M12 1.5v4M12 18.5v4M1.5 12h4M18.5 12h4", colour=ACCENT, width=1.2)
ICONS["centre-reference-horizontally"] = lambda: line(12, 2, 12, 22, colour=ACCENT, width=1.5) + bars(True, 12, [16, 9, 12], 5, align="centre")
ICONS["centre-reference-vertically"] = lambda: line(2, 12, 22, 12, colour=ACCENT, width=1.5) + bars(False, 12, [16, 9, 12], 5, align="centre")
ICONS["place-left"] = lambda: rect(14, 6, 7, 12, 0.5) + rect(3, 9, 5, 6, 0.5, fill=TINT) + arrow(13, 12, 9, 12, head=2.2)
ICONS["place-right"] = lambda: rect(3, 6, 7, 12, 0.5) + rect(16, 9, 5, 6, 0.5, fill=TINT) + arrow(11, 12, 15, 12, head=2.2)
ICONS["place-above"] = lambda: rect(6, 14, 12, 7, 0.5) + rect(9, 3, 6, 5, 0.5, fill=TINT) + arrow(12, 13, 12, 9, head=2.2)
ICONS["place-below"] = lambda: rect(6, 3, 12, 7, 0.5) + rect(9, 16, 6, 5, 0.5, fill=TINT) + arrow(12, 11, 12, 15, head=2.2)

# -- Joining open vectors
ICONS["join-with-line"] = lambda: path("M3 19C3 11 6 8 8 7") + path("M21 19C21 11 18 8 16 7") + line(8, 7, 16, 7, colour=ACCENT, width=2) + \
    node(8, 7, INK) + node(16, 7, INK)
ICONS["join-with-curve"] = lambda: path("M3 19C3 13 5 10 7 9") + path("M21 19C21 13 19 10 17 9") + \
    path("M7 9C9 4 15 4 17 9", colour=ACCENT, width=2) + node(7, 9, INK) + node(17, 9, INK)
ICONS["join-by-moving-ends"] = lambda: path("M3 20C4 13 8 10 12 8") + path("M21 20C20 13 16 10 12 8") + \
    path("M8 5l3.2 2.4M16 5l-3.2 2.4", colour=ACCENT, width=1.2) + head(11.6, 7.7, 37) + head(12.4, 7.7, 143) + dot(12, 8, 1.3)

# -- Toolpaths
ICONS["toolpaths-toolbox"] = lambda: block(3, 16, 18, 5) + endmill(12, 3, 15, 4) + path("M6 16v-1.5M18 16v-1.5", width=1)
ICONS["profile"] = lambda: rect(3, 5, 14, 14, 1.5, fill=TINT) + circle(17, 12, 3.5, colour=ACCENT, fill="#ffffff") + \
    dot(17, 12, 1, ACCENT) + path("M17 5.5v-2.5", colour=ACCENT, width=1) + head(17, 2.6, -90, size=1.8)
ICONS["pocket"] = lambda: rect(3, 3, 18, 18, 2) + zigzag(6, 6, 12, 12, 4, colour=ACCENT, width=1.3)
ICONS["drilling"] = lambda: block(2.5, 16, 19, 5) + rect(4.5, 16, 3, 3, fill="#ffffff", width=1) + rect(16.5, 16, 3, 3, fill="#ffffff", width=1) + \
    poly([(10.5, 3), (13.5, 3), (13.5, 11), (12, 14), (10.5, 11)], closed=True, colour=ACCENT, fill="#ffffff") + \
    path("M10.5 6l3 1.5M10.5 9l3 1.5", colour=ACCENT, width=1)
ICONS["v-carving"] = lambda: path("M2.5 12h5l4.5 7 4.5-7h5v8h-19Z", fill=TINT) + \
    poly([(9.5, 3), (14.5, 3), (14.5, 7), (12, 11), (9.5, 7)], closed=True, colour=ACCENT, fill="#ffffff")
ICONS["bevel-carving"] = lambda: path("M2.5 20v-3h4l3-6h5l3 6h4v3Z", fill=TINT) + \
    poly([(16, 3), (20, 3), (20, 6), (18, 9.5), (16, 6)], closed=True, colour=ACCENT, fill="#ffffff") + \
    line(14.5, 11, 17.5, 17, colour=ACCENT, width=2)
ICONS["inlay"] = lambda: path("M2.5 21v-6h5v3h9v-3h5v6Z", fill=TINT) + path("M7.5 4h9v3h-9Z", colour=ACCENT, fill="#ffffff") + \
    path("M8.5 7v4h7V7", colour=ACCENT) + arrow(12, 11.5, 12, 15, head=2)
ICONS["fluting"] = lambda: rect(3, 3, 18, 18, 1, fill=TINT) + \
    "".join(path(f"M{x} 6Q{x + 1.6} 12 {x} 18Q{x - 1.6} 12 {x} 6Z", colour=ACCENT, fill="#ffffff", width=1.2) for x in (8, 12, 16))
ICONS["texture"] = lambda: rect(3, 3, 18, 18, 1, fill=TINT) + \
    "".join(path(f"M{x} {y}q1.5-2 3 0", colour=ACCENT, width=1.3) for x, y in ((5, 7), (11, 6), (16, 8), (7, 12), (13, 12), (5, 17), (10, 17), (15, 16)))
ICONS["quick-engrave"] = lambda: path("M3 20c3-4 5 0 8-4s5 0 9-4", colour=ACCENT, width=1.2) + \
    poly([(14, 2.5), (18, 2.5), (18, 7), (16, 11), (14, 7)], closed=True, colour=INK, fill="#ffffff", width=1.3) + \
    path("M4 5l3 3M3 10l3 1", colour=ACCENT, width=1.2)
ICONS["roughing-3d"] = lambda: path("M2.5 21V10Q12 3 21.5 10V21Z", fill=TINT, dash="1.3 1.3", width=1) + \
    path("M2.5 21V15H5V12h3V10h8v2h3v3h2.5V21Z", colour=ACCENT, width=1.3)
ICONS["finishing-3d"] = lambda: path("M2.5 21V12Q12 3 21.5 12V21Z", fill=TINT) + \
    "".join(line(x, 21, x, round(12 - 9 * (1 - ((x - 12) / 9.5) ** 2) * 0.5 + 0.4, 2), colour=ACCENT, width=0.9) for x in (5, 8, 11, 14, 17, 20))
ICONS["edit-toolpath"] = lambda: zigzag(3, 4, 12, 12, 4, colour=ACCENT, width=1.3) + \
    poly([(12, 19), (19, 12), (21.5, 14.5), (14.5, 21.5), (12, 21.5)], closed=True, fill="#ffffff", width=1.2)
ICONS["copy-toolpath"] = lambda: rect(3, 3, 11, 11, 1, width=1) + zigzag(5, 5, 7, 7, 3, colour=INK, width=1) + \
    rect(10, 10, 11, 11, 1, fill="#ffffff") + zigzag(12, 12, 7, 7, 3, colour=ACCENT, width=1.2)
ICONS["delete-toolpath"] = lambda: zigzag(3, 4, 12, 12, 4, colour=ACCENT, width=1.3) + path("M14 14l7 7M21 14l-7 7", colour=INK, width=2)
ICONS["recalculate-all"] = lambda: zigzag(8, 8, 8, 8, 3, colour=ACCENT, width=1.2) + path("M4 12A8 8 0 0 1 18.5 7") + head(20, 8.8, 55, INK) + \
    path("M20 12A8 8 0 0 1 5.5 17") + head(4, 15.2, 235, INK)
ICONS["tool-database"] = lambda: rect(2.5, 17, 19, 4, 0.5, fill=TINT) + \
    "".join(endmill(x, 4, 16, 3) for x in (6, 12)) + poly([(16.5, 4), (19.5, 4), (19.5, 12), (18, 16), (16.5, 12)], closed=True, colour=ACCENT, fill="#ffffff")
ICONS["load-toolpath-template"] = lambda: page(3, 3, 13, 18, 4, dash="2 1.3", width=1.2) + zigzag(6, 10, 6, 7, 3, colour=INK, width=1) + \
    arrow(19, 20, 19, 8)
ICONS["save-toolpath-template"] = lambda: page(3, 3, 13, 18, 4, dash="2 1.3", width=1.2) + zigzag(6, 10, 6, 7, 3, colour=INK, width=1) + \
    arrow(19, 7, 19, 19)
ICONS["save-toolpaths-template"] = lambda: page(6, 2, 11, 15, 3, width=1) + page(3, 6, 11, 15, 3, dash="2 1.3", width=1.2, fill="#ffffff") + \
    zigzag(5.5, 12, 5, 6, 3, colour=INK, width=1) + arrow(19.5, 9, 19.5, 20)
ICONS["toolpath-tiling"] = lambda: rect(2.5, 2.5, 19, 19, 0.5) + zigzag(5, 5, 14, 14, 5, colour=ACCENT, width=1.1) + \
    path("M12 2.5v19M2.5 12h19", colour=INK, dash="2 1.3", width=1.2)
ICONS["toolpath-summary"] = lambda: rect(4, 4, 16, 18, 1) + rect(8.5, 2.5, 7, 3, 1, fill="#ffffff", width=1.2) + \
    "".join(zigzag(6.5, y, 3, 2, 1, colour=ACCENT, width=1) + line(11.5, y + 1, 17.5, y + 1, width=1.2) for y in (8, 12.5, 17))
ICONS["save-toolpaths"] = lambda: zigzag(2.5, 4, 8, 13, 4, colour=ACCENT, width=1.3) + page(13, 8, 9, 13, 3, width=1.2) + \
    arrow(9, 20, 13, 20, head=2, width=1.2) + line(15, 14, 20, 14, width=1) + line(15, 17, 19, 17, width=1)
ICONS["preview-toolpaths"] = lambda: block(2.5, 15, 19, 6) + path("M5 15v2h4v-2M12 15v2h5v-2", width=1) + \
    poly([(9, 3), (9, 12), (16, 7.5)], closed=True, colour=ACCENT, fill=ACCENT)
ICONS["design-toolbox"] = lambda: path("M3 20C6 11 12 18 17 9", colour=INK) + node(3, 20, INK) + node(17, 9, INK) + \
    poly([(15, 7), (19.5, 2.5), (21.5, 4.5), (17, 9)], closed=True, colour=ACCENT, fill="#ffffff", width=1.2)

# -- Modelling
ICONS["create-shape"] = lambda: bump(3, 19, 18, 6, fill=TINT) + line(2, 19.5, 22, 19.5, width=1) + arrow(12, 18, 12, 7.5, head=2, width=1.2)
ICONS["two-rail-sweep"] = lambda: path("M3 6C8 3 14 9 21 5", width=1.6) + path("M3 19C8 16 14 22 21 18", width=1.6) + \
    "".join(path(f"M{x} {y1}Q{x + 4} {(y1 + y2) / 2} {x} {y2}", colour=ACCENT, width=1.2) for x, y1, y2 in ((6, 5, 18), (12, 6, 19.3), (18, 6, 19)))
ICONS["sculpt"] = lambda: path("M2.5 20C6 20 6 13 11 13S15 20 21.5 20", fill=TINT) + circle(14, 8, 3.5, colour=ACCENT, dash="1.4 1") + \
    dot(14, 8, 1, ACCENT) + path("M7 6q2-2 4 0", colour=ACCENT, width=1)
ICONS["delete-inside"] = lambda: bump(2.5, 20, 19, 8, fill=TINT) + rect(7, 4, 10, 16, colour=ACCENT, dash="1.6 1.2", width=1.2) + \
    path("M10 9l4 4M14 9l-4 4", colour=ACCENT, width=1.8)
ICONS["delete-outside"] = lambda: bump(2.5, 20, 19, 8, fill=TINT) + rect(8, 4, 8, 16, colour=ACCENT, dash="1.6 1.2", width=1.2) + \
    path("M2.5 3.5l3 3M5.5 3.5l-3 3M18.5 3.5l3 3M21.5 3.5l-3 3", colour=ACCENT, width=1.6)
ICONS["import-component"] = lambda: cube(3, 9, 9, 4, fill=TINT) + arrow(19, 2.5, 19, 13)
ICONS["bitmap-to-component"] = lambda: rect(2.5, 3, 9, 8, 1) + poly([(3.5, 10), (6, 6.5), (8, 8.5), (10.5, 10)], width=1) + \
    arrow(7, 12, 7, 15.5, head=2, width=1.2) + bump(2.5, 21, 19, 14, fill=TINT)
ICONS["smooth-component"] = lambda: poly([(2.5, 11), (4.5, 7), (6.5, 10), (8.5, 5), (10.5, 9)], width=1.2) + arrow(11.5, 8, 14, 8, head=2, width=1.2) + \
    path("M14.5 20C16 20 16 6 18 6S20 20 21.5 20", colour=ACCENT) + path("M2.5 20C4 20 4 13 6.5 13S9 20 10.5 20", fill=TINT, width=1.2)
ICONS["scale-model"] = lambda: bump(2.5, 20, 14, 12, fill=TINT) + bump(2.5, 20, 14, 6, colour=ACCENT, dash="1.5 1.2", width=1) + \
    line(20, 5, 20, 19, colour=ACCENT, width=1.3) + head(20, 3.5, -90) + head(20, 20.5, 90)
ICONS["triangulate"] = lambda: poly([(3, 19), (9, 5), (16, 7), (21, 17)], closed=True) + path("M3 19L16 7M9 5L12 13L3 19M12 13L21 17M12 13L16 7", colour=ACCENT, width=1.1)
ICONS["slicing"] = lambda: rect(4, 4, 16, 4, 0.5, fill=TINT) + rect(4, 10, 16, 4, 0.5, fill=TINT) + rect(4, 16, 16, 4, 0.5, fill=TINT) + \
    path("M2 9h20M2 15h20", colour=ACCENT, dash="2 1.2", width=1.2)
ICONS["bake-components"] = lambda: bump(2, 12, 9, 5, width=1.2) + bump(13, 12, 9, 5, width=1.2) + path("M2 20.5C6 20.5 6 15 12 15S18 20.5 22 20.5", fill=TINT, colour=ACCENT) + \
    arrow(6.5, 12, 10, 14.5, head=1.6, width=1) + arrow(17.5, 12, 14, 14.5, head=1.6, width=1)
ICONS["component-properties"] = lambda: path("M3 8h18M3 14h18M3 20h18", width=1.2) + circle(8, 8, 2, colour=ACCENT, fill="#ffffff") + \
    circle(15, 14, 2, colour=ACCENT, fill="#ffffff") + circle(11, 20, 2, colour=ACCENT, fill="#ffffff") + bump(3, 5, 8, 2, width=1)
ICONS["split-component"] = lambda: path("M2.5 20C5 20 5 8 10.5 8V20Z", fill=TINT) + path("M13.5 8C19 8 19 20 21.5 20H13.5Z", fill=TINT) + \
    line(12, 2.5, 12, 21.5, colour=ACCENT, width=1.4, dash="2 1.3")
ICONS["component-boundary"] = lambda: bump(4, 17, 16, 8, fill=TINT, width=1.2) + rect(2.5, 5, 19, 14, 3, colour=ACCENT)
ICONS["extrude"] = lambda: poly([(4, 20), (4, 11), (10, 7), (10, 16)], closed=True, fill=TINT) + \
    path("M10 7h9l-6 4H4M19 7v9l-6 4H4M13 11v9", width=1.2) + arrow(8, 13, 17, 13, head=2, width=1.2)
ICONS["add-draft"] = lambda: path("M2.5 20h19l-4-12h-11Z", fill=TINT) + path("M6.5 8v12", dash="1.4 1.2", width=1) + \
    path("M6.5 14A6 6 0 0 0 4.5 14.2", colour=ACCENT, width=1.2) + line(6.5, 8, 2.5, 20, colour=ACCENT, width=2) + line(17.5, 8, 21.5, 20, colour=ACCENT, width=2)
ICONS["depth-camera"] = lambda: rect(2.5, 8, 19, 9, 2) + circle(8, 12.5, 2.5, colour=ACCENT) + circle(16, 12.5, 2.5, colour=ACCENT) + \
    path("M9 17v3h6v-3", width=1.2) + path("M5 5.5h4", width=1.2)
ICONS["emboss"] = lambda: path("M2.5 20C6 20 6 15 12 15S18 20 21.5 20", fill=TINT) + bump(2.5, 20, 19, 6, dash="1.5 1.2", width=1) + \
    arrow(12, 3, 12, 12.5, head=2.2, width=1.3)


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
            + body + "</svg>\n")


def main():
    root = pathlib.Path(__file__).resolve().parent.parent / "resources" / "icons"
    root.mkdir(parents=True, exist_ok=True)
    wanted = set(ICONS)
    for old in root.glob("*.svg"):
        if old.stem not in wanted:
            old.unlink()
    for name, draw in sorted(ICONS.items()):
        (root / f"{name}.svg").write_text(svg(draw()), encoding="utf-8")
    print(f"{len(ICONS)} icons in {root}", file=sys.stderr)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks that a picture of the main window shows a job's vectors where the 2D view draws them.

Usage: check_job_picture.py <picture.png> <job.svg> <program's error stream>

The job's picture in SVG (what the examples write beside the job) gives its straight vector
segments in job coordinates; the program's line "2D view job 0,0 at x,y; job 100,100 at x,y"
gives where the view maps them. Each segment is sampled along its length: a drawn vector puts a
dark pixel within two pixels of nearly every sample. A program that ignored the job, or a view
without its document, draws none there.
"""
import re
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, chunks, width = 8, [], 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise SystemExit(f"{path}: only 8-bit RGB or RGBA pictures are read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    picture, svg, stream = sys.argv[1:4]
    width, height, channels, rows = read_png(picture)
    with open(stream, encoding="utf-8", errors="replace") as f:
        mapping = re.search(r"2D view job 0,0 at (-?\d+),(-?\d+); job 100,100 at (-?\d+),(-?\d+)", f.read())
    if not mapping:
        raise SystemExit("the program shows no 2D view (it reported no mapping)")
    x0, y0, x1, y1 = map(int, mapping.groups())
    sx, sy = (x1 - x0) / 100.0, (y1 - y0) / 100.0
    with open(svg, encoding="utf-8") as f:
        segments = [tuple(map(float, m)) for m in
                    re.findall(r'<path d="M (-?[\d.]+) (-?[\d.]+) L (-?[\d.]+) (-?[\d.]+)"', f.read())]
    if not segments:
        raise SystemExit(f"{svg}: no straight vector segments")

    def dark(px, py):
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                x, y = px + dx, py + dy
                if 0 <= x < width and 0 <= y < height:
                    r, g, b = rows[y][x * channels:x * channels + 3]
                    if r + g + b < 3 * 140:
                        return True
        return False

    # A picture dark all over would pass the samples: the window is mostly light.
    darkness = sum(1 for row in rows[::4] for x in range(0, width, 4)
                   if sum(row[x * channels:x * channels + 3]) < 3 * 140) / (len(rows[::4]) * len(range(0, width, 4)))
    if darkness > 0.3:
        raise SystemExit(f"the picture is dark over {darkness:.0%} of it")
    samples = hits = 0
    for ax, ay, bx, by in segments:
        for t in (0.25, 0.5, 0.75):
            x, y = ax + (bx - ax) * t, ay + (by - ay) * t
            samples += 1
            hits += dark(round(x0 + x * sx), round(y0 + y * sy))
    share = hits / samples
    print(f"{hits} of {samples} points on the job's vectors are drawn")
    if share < 0.9:
        raise SystemExit(f"the picture does not show the job's vectors where the view puts them ({share:.0%})")


main()

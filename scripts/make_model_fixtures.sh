#!/usr/bin/env bash
# Writes the model fixtures of testdata/models, one a kind the model import offers, each the unit
# cube (12 triangles) but the OFF file, a twelve-sided prism whose caps have twelve corners:
#   cube.obj cube.3ds cube.dae cube.fbx (ASCII) cube.gltf cube.glb cube.3mf cube.x  by Assimp's exporters
#   cube.dxf (3DFACE entities) and cube.lwo (an LWO2 form)                  written here
#   prism.off                                                                written here
# Needs g++ and libassimp-dev. Usage: make_model_fixtures.sh [folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/testdata/models}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/cube.obj" <<'OBJ'
o cube
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
f 1 4 3 2
f 5 6 7 8
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
OBJ

cat >"$work/export.cpp" <<'CPP'
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cstdio>
#include <string>
int main(int argc, char** argv)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[1], aiProcess_Triangulate);
    if (!scene)
        return 1;
    Assimp::Exporter exporter;
    for (int i = 3; i + 1 < argc; i += 2)
        if (exporter.Export(scene, argv[i], std::string(argv[2]) + "/" + argv[i + 1]) != AI_SUCCESS) {
            std::fprintf(stderr, "%s: %s\n", argv[i], exporter.GetErrorString());
            return 1;
        }
    return 0;
}
CPP
# shellcheck disable=SC2046
g++ -std=c++17 "$work/export.cpp" -o "$work/export" $(pkg-config --cflags --libs assimp)
"$work/export" "$work/cube.obj" "$out" obj cube.obj 3ds cube.3ds collada cube.dae fbxa cube.fbx gltf2 cube.gltf \
  glb2 cube.glb 3mf cube.3mf x cube.x
# The glTF file's buffer travels beside it.
rm -f "$out"/*.mtl

python3 - "$out" <<'PY'
import math
import struct
import sys

out = sys.argv[1]
corners = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
triangles = [t for q in quads for t in ((q[0], q[1], q[2]), (q[0], q[2], q[3]))]

# DXF: one 3DFACE a triangle (its fourth corner repeats the third).
lines = ["0", "SECTION", "2", "ENTITIES"]
for t in triangles:
    lines += ["0", "3DFACE", "8", "0"]
    for k, index in enumerate((t[0], t[1], t[2], t[2])):
        for axis, value in enumerate(corners[index]):
            lines += [str(10 * (axis + 1) + k), "%g" % value]
lines += ["0", "ENDSEC", "0", "EOF"]
with open(out + "/cube.dxf", "w") as f:
    f.write("\n".join(lines) + "\n")

# LWO2: a tag, a layer, the points and the quads as faces.
def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body + (b"\0" if len(body) % 2 else b"")
tags = chunk(b"TAGS", b"Default\0")
layer = chunk(b"LAYR", struct.pack(">HHfff", 0, 0, 0, 0, 0) + b"\0\0")
points = chunk(b"PNTS", b"".join(struct.pack(">fff", *c) for c in corners))
faces = chunk(b"POLS", b"FACE" + b"".join(struct.pack(">H", 4) + b"".join(struct.pack(">H", i) for i in q) for q in quads))
ptag = chunk(b"PTAG", b"SURF" + b"".join(struct.pack(">HH", i, 0) for i in range(len(quads))))
surface = chunk(b"SURF", b"Default\0\0\0")
body = b"LWO2" + tags + layer + points + faces + ptag + surface
with open(out + "/cube.lwo", "wb") as f:
    f.write(b"FORM" + struct.pack(">I", len(body)) + body)

# OFF: a prism of twelve sides, its caps one face of twelve corners each.
n = 12
ring = [(math.cos(2 * math.pi * i / n), math.sin(2 * math.pi * i / n)) for i in range(n)]
vertices = [(x, y, 0) for x, y in ring] + [(x, y, 1) for x, y in ring]
faces = [list(reversed(range(n))), list(range(n, 2 * n))]
faces += [[i, (i + 1) % n, n + (i + 1) % n, n + i] for i in range(n)]
with open(out + "/prism.off", "w") as f:
    f.write("OFF\n# a twelve-sided prism\n%d %d 0\n" % (len(vertices), len(faces)))
    for v in vertices:
        f.write("%.6f %.6f %.6f\n" % v)
    for face in faces:
        f.write("%d %s\n" % (len(face), " ".join(map(str, face))))
PY
ls "$out"

#!/usr/bin/env python3
"""Writes the damaged model files of testdata/fuzz/models: each is a small sound model with one
fault planted, of the kind that crashed Assimp 5.2.5 inside the program's process.

  stray-byte.off    a cube whose header line loses its line break to a stray '9' (Assimp's
                    triangulation then fails an assertion: the process aborts)
  bad-crc.3mf       a tetrahedron whose zip entries carry wrong CRCs (an assertion in Assimp's
                    zip reader aborts the process)
  stray-bracket.dae a triangle whose float array count is ']' (Assimp's Collada reader dies with
                    SIGSEGV)
"""
import io
import os
import sys
import zipfile

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "testdata", "fuzz", "models")
os.makedirs(folder, exist_ok=True)

cube = """OFF
8 6 0
0 0 0
1 0 0
1 1 0
0 1 0
0 0 1
1 0 1
1 1 1
0 1 1
4 0 3 2 1
4 4 5 6 7
4 0 1 5 4
4 1 2 6 5
4 2 3 7 6
4 3 0 4 7
"""
with open(os.path.join(folder, "stray-byte.off"), "wb") as f:
    f.write(cube.replace("OFF\n", "OFF9", 1).encode())

model = """<?xml version="1.0" encoding="UTF-8"?>
<model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">
<resources><object id="1" type="model"><mesh><vertices>
<vertex x="0" y="0" z="0"/><vertex x="10" y="0" z="0"/><vertex x="0" y="10" z="0"/><vertex x="0" y="0" z="10"/>
</vertices><triangles>
<triangle v1="0" v2="2" v3="1"/><triangle v1="0" v2="1" v3="3"/><triangle v1="1" v2="2" v3="3"/><triangle v1="0" v2="3" v3="2"/>
</triangles></mesh></object></resources><build><item objectid="1"/></build></model>"""
types = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/></Types>"""
rels = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Target="/3D/3dmodel.model" Id="rel0" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/></Relationships>"""
buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in (("[Content_Types].xml", types), ("_rels/.rels", rels), ("3D/3dmodel.model", model)):
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, text)
data = bytearray(buffer.getvalue())
# The CRC of every local header (offset 14) and central directory entry (offset 16).
for signature, offset in ((b"PK\x03\x04", 14), (b"PK\x01\x02", 16)):
    at = data.find(signature)
    while at >= 0:
        data[at + offset:at + offset + 4] = b"\x11\x22\x33\x44"
        at = data.find(signature, at + 4)
with open(os.path.join(folder, "bad-crc.3mf"), "wb") as f:
    f.write(data)

triangle = """<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_geometries><geometry id="g" name="tri"><mesh>
<source id="p"><float_array id="pa" count="]">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s"><node id="n"><instance_geometry url="#g"/></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
"""
with open(os.path.join(folder, "stray-bracket.dae"), "wb") as f:
    f.write(triangle.encode())

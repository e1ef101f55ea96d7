// Reads a 3DM file through the rhino3dm package and writes its meshes for the program:
//   node read3dm.js <file.3dm> <out.bin>
// out.bin: "C3DM", int32 version 1, int32 read flag (0: the package could not read the file),
// then one record a mesh: int32 origin (1 a brep face's render mesh, 2 a mesh object), uint32
// vertex count, three float32 a vertex, uint32 face count, four int32 indices a face (the fourth
// equal to the third for a triangle). Little-endian throughout. Exit status 0 when out.bin was
// written.
'use strict';

const fs = require('fs');
const rhino3dm = require('rhino3dm');

function meshRecord(origin, mesh) {
  const vertices = mesh.vertices();
  const faces = mesh.faces();
  const vertexCount = vertices.count;
  const faceCount = faces.count;
  const buffer = Buffer.alloc(4 + 4 + 12 * vertexCount + 4 + 16 * faceCount);
  let at = 0;
  at = buffer.writeInt32LE(origin, at);
  at = buffer.writeUInt32LE(vertexCount, at);
  for (let i = 0; i < vertexCount; ++i) {
    const v = vertices.get(i);
    at = buffer.writeFloatLE(v[0], at);
    at = buffer.writeFloatLE(v[1], at);
    at = buffer.writeFloatLE(v[2], at);
  }
  at = buffer.writeUInt32LE(faceCount, at);
  for (let i = 0; i < faceCount; ++i) {
    const f = faces.get(i);
    for (let k = 0; k < 4; ++k) at = buffer.writeInt32LE(f[k], at);
  }
  return buffer;
}

async function main() {
  const [input, output] = process.argv.slice(2);
  if (!input || !output) throw new Error('usage: node read3dm.js <file.3dm> <out.bin>');
  const rhino = await rhino3dm();
  const doc = rhino.File3dm.fromByteArray(new Uint8Array(fs.readFileSync(input)));
  const parts = [];
  const head = Buffer.alloc(12);
  head.write('C3DM', 0, 'latin1');
  head.writeInt32LE(1, 4);
  head.writeInt32LE(doc ? 1 : 0, 8);
  parts.push(head);
  if (doc) {
    const objects = doc.objects();
    for (let i = 0; i < objects.count; ++i) {
      const geometry = objects.get(i).geometry();
      if (!geometry) continue;
      if (geometry.objectType === rhino.ObjectType.Brep) {
        const faces = geometry.faces();
        for (let f = 0; f < faces.count; ++f) {
          const mesh = faces.get(f).getMesh(rhino.MeshType.Render);
          if (mesh) parts.push(meshRecord(1, mesh));
        }
      } else if (geometry.objectType === rhino.ObjectType.Mesh) {
        parts.push(meshRecord(2, geometry));
      }
    }
  }
  fs.writeFileSync(output, Buffer.concat(parts));
}

main().catch((error) => {
  process.stderr.write(String(error && error.message ? error.message : error) + '\n');
  process.exit(1);
});

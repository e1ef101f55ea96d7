// Writes the 3DM files of the model tests through the rhino3dm package:
//   node write3dm.js <all.3dm> <bare.3dm>
// all.3dm: a quad mesh, a triangle mesh, a box brep whose six faces carry a render mesh each
// (two triangles), and a box brep without render meshes. bare.3dm: the bare brep alone.
'use strict';

const fs = require('fs');
const rhino3dm = require('rhino3dm');

function mesh(rhino, points, faces) {
  const m = new rhino.Mesh();
  for (const p of points) m.vertices().add(p[0], p[1], p[2]);
  for (const f of faces) {
    if (f.length === 4) m.faces().addQuadFace(f[0], f[1], f[2], f[3]);
    else m.faces().addTriFace(f[0], f[1], f[2]);
  }
  return m;
}

function box(rhino, min, max) {
  return rhino.Brep.createFromBox(new rhino.Box(new rhino.BoundingBox(min, max)));
}

async function main() {
  const [allPath, barePath] = process.argv.slice(2);
  const rhino = await rhino3dm();

  const all = new rhino.File3dm();
  // A 2 x 1 quad: its diagonals are equal.
  all.objects().add(mesh(rhino, [[0, 0, 0], [2, 0, 0], [2, 1, 0], [0, 1, 0]], [[0, 1, 2, 3]]), null);
  // Two triangles sharing an edge.
  all.objects().add(mesh(rhino, [[10, 0, 0], [11, 0, 0], [11, 1, 1], [10, 1, 1]], [[0, 1, 2], [0, 2, 3]]), null);
  // A brep box with a render mesh of two triangles on every face, spanning the face's corners.
  const meshed = box(rhino, [20, 0, 0], [21, 2, 3]);
  const faces = meshed.faces();
  for (let i = 0; i < faces.count; ++i) {
    const face = faces.get(i);
    const b = face.getBoundingBox ? face.getBoundingBox() : null;
    const corners = [];
    const lo = b ? b.min : [20, 0, 0];
    const hi = b ? b.max : [21, 2, 3];
    // The face is flat in one of the three directions: its box has one zero extent.
    const flat = [0, 1, 2].find((k) => Math.abs(hi[k] - lo[k]) < 1e-9);
    const [u, v] = [0, 1, 2].filter((k) => k !== flat);
    for (const [a, c] of [[0, 0], [1, 0], [1, 1], [0, 1]]) {
      const p = [lo[0], lo[1], lo[2]];
      p[u] = a ? hi[u] : lo[u];
      p[v] = c ? hi[v] : lo[v];
      corners.push(p);
    }
    face.setMesh(mesh(rhino, corners, [[0, 1, 2], [0, 2, 3]]), rhino.MeshType.Render);
  }
  all.objects().add(meshed, null);
  all.objects().add(box(rhino, [30, 0, 0], [31, 1, 1]), null);
  fs.writeFileSync(allPath, all.toByteArray());

  const bare = new rhino.File3dm();
  bare.objects().add(box(rhino, [30, 0, 0], [31, 1, 1]), null);
  fs.writeFileSync(barePath, bare.toByteArray());
}

main().catch((error) => {
  process.stderr.write(String(error && error.message ? error.message : error) + '\n');
  process.exit(1);
});

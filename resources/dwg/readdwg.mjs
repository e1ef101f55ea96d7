// Reads a DWG file through LibreDWG's WebAssembly build and writes its layers, blocks and
// model-space entities as ASCII DXF, which the program reads as it reads any DXF file:
//   node readdwg.mjs <file.dwg> <out.dxf>
// The package is found in the node_modules folder NODE_PATH names. Exit status 0 when out.dxf was
// written; otherwise the reason is the last line of standard error.
import fs from 'fs';
import path from 'path';
import { pathToFileURL } from 'url';

const out = [];
// The longest value line the DXF reader takes; a longer text is cut (MTEXT goes in chunks).
const LONGEST = 1000;
function group(code, value) {
  // A line break inside a value would end the group early.
  const text = typeof value === 'number' ? String(value) : String(value ?? '').replace(/\r?\n|\r/g, ' ');
  out.push(String(code), text.slice(0, LONGEST));
}
// An MTEXT's text: chunks of 250 characters in group 3, the rest in group 1.
function mtext(text) {
  const value = String(text ?? '').replace(/\r?\n|\r/g, '\\P');
  let at = 0;
  for (; value.length - at > 250; at += 250) group(3, value.slice(at, at + 250));
  group(1, value.slice(at));
}
function point(base, p, withZ = true) {
  group(base, p?.x ?? 0);
  group(base + 10, p?.y ?? 0);
  if (withZ) group(base + 20, p?.z ?? 0);
}
const degrees = (radians) => ((radians ?? 0) * 180) / Math.PI;

function normal(e) {
  const n = e.extrusionDirection;
  if (n && (n.x || n.y || n.z) && !(n.x === 0 && n.y === 0 && n.z === 1)) point(210, n);
}

function common(type, e) {
  group(0, type);
  group(8, e.layer || '0');
}

function entity(e) {
  switch (e.type) {
    case 'LINE':
      common('LINE', e); point(10, e.startPoint); point(11, e.endPoint); normal(e); break;
    case 'CIRCLE':
      common('CIRCLE', e); point(10, e.center); group(40, e.radius); normal(e); break;
    case 'ARC':
      common('ARC', e); point(10, e.center); group(40, e.radius);
      group(50, degrees(e.startAngle)); group(51, degrees(e.endAngle)); normal(e); break;
    case 'LWPOLYLINE': {
      common('LWPOLYLINE', e);
      const vertices = e.vertices || [];
      // LibreDWG keeps the drawing's own flags: 512 is the closed bit (1 is the extrusion's).
      group(90, vertices.length); group(70, (e.flag ?? 0) & 512 ? 1 : 0); group(38, e.elevation ?? 0);
      for (const v of vertices) { group(10, v.x); group(20, v.y); if (v.bulge) group(42, v.bulge); }
      normal(e);
      break;
    }
    case 'POLYLINE2D':
    case 'POLYLINE3D': {
      common('POLYLINE', e);
      group(66, 1);
      const is3d = e.type === 'POLYLINE3D';
      group(70, ((e.flag ?? 0) & 1) | (is3d ? 8 : 0));
      point(10, { x: 0, y: 0, z: e.elevation ?? 0 });
      normal(e);
      for (const v of e.vertices || []) {
        group(0, 'VERTEX'); group(8, e.layer || '0'); point(10, v);
        if (v.bulge) group(42, v.bulge);
        group(70, is3d ? 32 : 0);
      }
      group(0, 'SEQEND'); group(8, e.layer || '0');
      break;
    }
    case '3DFACE':
    case 'SOLID':
    case 'TRACE':
      common(e.type, e);
      point(10, e.corner1); point(11, e.corner2); point(12, e.corner3); point(13, e.corner4 ?? e.corner3);
      normal(e);
      break;
    case 'ELLIPSE':
      common('ELLIPSE', e); point(10, e.center); point(11, e.majorAxisEndPoint); normal(e);
      group(40, e.axisRatio); group(41, e.startAngle ?? 0); group(42, e.endAngle ?? 2 * Math.PI);
      break;
    case 'SPLINE': {
      const controls = e.controlPoints || [];
      const fits = e.fitPoints || [];
      if (controls.length === 0) {
        // Only fit points: the reader builds the cubic through them, with the end tangents
        // that are given (a zero tangent is none). LibreDWG's flag 1 is no closed bit here.
        common('SPLINE', e);
        normal(e);
        group(70, 8); group(71, 3); group(72, 0); group(73, 0); group(74, fits.length);
        const given = (t) => t && (t.x || t.y || t.z);
        if (given(e.startTangent)) point(12, e.startTangent);
        if (given(e.endTangent)) point(13, e.endTangent);
        for (const p of fits) point(11, p);
        break;
      }
      common('SPLINE', e);
      normal(e);
      group(70, e.flag ?? 0); group(71, e.degree ?? 3);
      group(72, (e.knots || []).length); group(73, controls.length); group(74, 0);
      for (const k of e.knots || []) group(40, k);
      const weights = e.weights || [];
      controls.forEach((p, i) => { point(10, p); if (weights.length === controls.length) group(41, weights[i]); });
      break;
    }
    case 'TEXT':
      common('TEXT', e); point(10, { ...e.startPoint, z: e.startPoint?.z ?? 0 }); group(40, e.textHeight);
      group(1, e.text); group(50, degrees(e.rotation)); if (e.styleName) group(7, e.styleName); normal(e);
      break;
    case 'MTEXT':
      common('MTEXT', e); point(10, e.insertionPoint); group(40, e.textHeight);
      mtext(e.text); group(50, degrees(e.rotation)); if (e.styleName) group(7, e.styleName);
      break;
    case 'HATCH': {
      common('HATCH', e); point(10, { x: 0, y: 0, z: e.elevationPoint?.z ?? 0 }); normal(e);
      group(2, e.patternName || 'SOLID'); group(70, e.solidFill ?? 0); group(71, 0);
      const paths = (e.boundaryPaths || []).filter((p) => p.edges);
      group(91, paths.length);
      for (const p of paths) {
        const edges = p.edges.filter((edge) => edge.type === 1 || edge.type === 2);
        group(92, 1); group(93, edges.length);
        for (const edge of edges) {
          group(72, edge.type);
          if (edge.type === 1) { point(10, edge.start, false); point(11, edge.end, false); }
          else {
            point(10, edge.center, false); group(40, edge.radius);
            group(50, degrees(edge.startAngle)); group(51, degrees(edge.endAngle));
            group(73, edge.isCCW === false ? 0 : 1);
          }
        }
        group(97, 0);
      }
      group(75, 0); group(76, 1); group(98, 0);
      break;
    }
    case 'INSERT':
      common('INSERT', e); group(2, e.name); point(10, e.insertionPoint);
      group(41, e.xScale ?? 1); group(42, e.yScale ?? 1); group(43, e.zScale ?? 1); group(50, degrees(e.rotation));
      if ((e.columnCount ?? 0) > 1) { group(70, e.columnCount); group(44, e.columnSpacing ?? 0); }
      if ((e.rowCount ?? 0) > 1) { group(71, e.rowCount); group(45, e.rowSpacing ?? 0); }
      normal(e);
      break;
    default:
      break;
  }
}

async function main() {
  const [input, output] = process.argv.slice(2);
  if (!input || !output) throw new Error('usage: node readdwg.mjs <file.dwg> <out.dxf>');
  const modules = (process.env.NODE_PATH || '').split(path.delimiter).filter(Boolean);
  const root = modules.map((m) => path.join(m, '@mlightcad', 'libredwg-web')).find((r) => fs.existsSync(r));
  if (!root) throw new Error('the libredwg-web package for node is not installed');
  const lib = await import(pathToFileURL(path.join(root, 'dist', 'libredwg-web.js')).href);
  const libredwg = await lib.LibreDwg.create(path.join(root, 'wasm') + '/');
  // The wrapper only warns with LibreDWG's error bits; from 128 on they are critical (a section or
  // page missing, a damaged or cut file), and what was read is not the drawing.
  let errorBits = 0;
  const warn = console.warn;
  console.warn = (...args) => {
    const found = /error code:?\s*(\d+)/.exec(args.join(' '));
    if (found) errorBits = Number(found[1]);
  };
  let data;
  try {
    data = libredwg.dwg_read_data(new Uint8Array(fs.readFileSync(input)), lib.Dwg_File_Type.DWG);
  } finally {
    console.warn = warn;
  }
  if (!data || errorBits >= 128) throw new Error('LibreDWG could not read the drawing (error ' + errorBits + ')');
  const db = libredwg.convert(data);
  if (!db || !Array.isArray(db.entities)) throw new Error('LibreDWG could not convert the drawing');

  group(0, 'SECTION'); group(2, 'HEADER'); group(9, '$ACADVER'); group(1, 'AC1021');
  const units = Number(db.header?.INSUNITS ?? 0);
  if (Number.isInteger(units) && units > 0) { group(9, '$INSUNITS'); group(70, units); }
  group(0, 'ENDSEC');
  group(0, 'SECTION'); group(2, 'TABLES');
  group(0, 'TABLE'); group(2, 'LAYER');
  for (const layer of db.tables?.LAYER?.entries || []) {
    group(0, 'LAYER'); group(2, layer.name); group(70, 0); group(62, layer.colorIndex ?? 7); group(6, 'CONTINUOUS');
  }
  group(0, 'ENDTAB'); group(0, 'ENDSEC');
  group(0, 'SECTION'); group(2, 'BLOCKS');
  for (const block of db.tables?.BLOCK_RECORD?.entries || []) {
    if (!block.name || /^\*(Model|Paper)_Space/i.test(block.name)) continue;
    group(0, 'BLOCK'); group(8, '0'); group(2, block.name); group(70, 0); point(10, block.basePoint);
    for (const e of block.entities || []) entity(e);
    group(0, 'ENDBLK'); group(8, '0');
  }
  group(0, 'ENDSEC');
  group(0, 'SECTION'); group(2, 'ENTITIES');
  for (const e of db.entities) entity(e);
  group(0, 'ENDSEC'); group(0, 'EOF');
  fs.writeFileSync(output, out.join('\n') + '\n');
}

main().catch((error) => {
  process.stderr.write(String(error && error.message ? error.message : error) + '\n');
  process.exit(1);
});

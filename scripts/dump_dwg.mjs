// Prints what LibreDWG's WebAssembly build reads from a DWG file, as JSON: the drawing's units
// ($INSUNITS) and its model-space entities. For scripts/make_dxf_outside.py.
//   NODE_PATH=build/node-tools/node_modules node scripts/dump_dwg.mjs <file.dwg>
import fs from 'fs';
import path from 'path';
import { pathToFileURL } from 'url';

const modules = (process.env.NODE_PATH || '').split(path.delimiter).filter(Boolean);
const root = modules.map((m) => path.join(m, '@mlightcad', 'libredwg-web')).find((r) => fs.existsSync(r));
if (!root) throw new Error('the libredwg-web package for node is not installed');
const lib = await import(pathToFileURL(path.join(root, 'dist', 'libredwg-web.js')).href);
const libredwg = await lib.LibreDwg.create(path.join(root, 'wasm') + '/');
console.warn = () => {};
const data = libredwg.dwg_read_data(new Uint8Array(fs.readFileSync(process.argv[2])), lib.Dwg_File_Type.DWG);
const db = libredwg.convert(data);
process.stdout.write(JSON.stringify({ units: db.header?.INSUNITS ?? 0, entities: db.entities }));

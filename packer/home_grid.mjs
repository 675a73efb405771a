// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the home's grid at pack time with the client's own modules, so that the document arrives with the grid in it
// and the page can show it before its scripts have run; the client adopts this markup when its inputs are the same.
//
//   node packer/home_grid.mjs --library <library dir> --out <file> [--depfile <file>]
//
// The skeleton (library/shell/index.html) is loaded into a DOM (linkedom) with its data blocks, and the scripts the
// grid's drawing needs run in document order; the boot step then runs as at DOMContentLoaded, for the default state
// (empty storage, no route). The out file is JSON: for each element of the skeleton that the drawing changed, named by
// id ("body" for the body), the attributes it ended with and, when its content changed, that content; and the style
// elements the drawing added to the head. The packer writes them into the document (packer/document.cpp). The grid
// also gets data-shipped, the signature of the inputs it was drawn from (__qxHomeUtil.gridInputs, home/sections.js).
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { parseHTML } from 'linkedom';

// The modules the grid's drawing reads, by their ids in the skeleton; they run in the skeleton's order.
const MODULES = new Set([
  'qx-build', 'qx-util', 'qx-module-js', 'qx-store-js',
  'qx-covers-js', 'qx-loader-js', 'qx-catalogue-core-js', 'qx-home-core-js', 'qx-work-kinds-js', 'qx-boot-js',
  'tolvar-manifest', 'qx-authors', 'qx-section-decor', 'qx-portraits',
  'qx-portraits-js', 'qx-catalog', 'qx-cat2-js',
  'qx-medal-js', 'lib-nav-v2-js', 'qx-section-decor-js', 'qx-home-compact-js', 'qx-lib2-js', 'qx-single-work-js'
]);
// The elements whose end state ships: the grid with its content, and the attributes its drawing sets around it (the
// count line and the hidden filter chips are drawn again at start anyway).
const WATCHED = { body: false, 'browse-sub': true, 'filter-chips': false, grid: true, 'no-results': false };

function options(argv) {
  const out = {};
  for (let i = 2; i + 1 < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  if (!out.library || !out.out) throw new Error('usage: node home_grid.mjs --library <dir> --out <file> [--depfile <file>]');
  return out;
}

function attribute(tag, name) {
  const m = new RegExp('\\s' + name + '="([^"]*)"').exec(tag);
  return m ? m[1] : null;
}

// The skeleton with every script taken out, and the scripts of MODULES in order: {id, file, json}.
function readSkeleton(skeletonFile) {
  const html = readFileSync(skeletonFile, 'utf8');
  const scripts = [];
  const markup = html.replace(/<script\b([^>]*)>[\s\S]*?<\/script>/g, (all, tag) => {
    const id = attribute(tag, 'id'), src = attribute(tag, 'src');
    if (!MODULES.has(id)) return '';
    if (!src) throw new Error(`${skeletonFile}: the script ${id} names no file`);
    const json = /application\/json/.test(attribute(tag, 'type') || '');
    scripts.push({ id, json, file: path.resolve(path.dirname(skeletonFile), src) });
    return '';
  });
  const missing = [...MODULES].filter((id) => !scripts.some((s) => s.id === id));
  if (missing.length) throw new Error(`${skeletonFile} has no script ${missing.join(', ')}`);
  return { markup, scripts };
}

// A page for the skeleton: its DOM, an empty storage, no route, and timers that never fire (the drawing of the first
// frame is what ships; what modules put off runs in the browser).
function makePage(markup) {
  const { document, Event } = parseHTML(markup);
  let state = 'loading';
  Object.defineProperty(document, 'readyState', { get: () => state });
  const store = new Map();
  const global = {
    document, console,
    location: { hash: '', search: '', pathname: '/', href: 'http://127.0.0.1:18524/', protocol: 'http:', hostname: '127.0.0.1' },
    navigator: { userAgent: 'node' },
    localStorage: {
      getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)),
      removeItem: (k) => store.delete(k), key: (i) => [...store.keys()][i] ?? null, get length() { return store.size; }
    },
    setTimeout: () => 0, clearTimeout: () => {}, setInterval: () => 0, clearInterval: () => {},
    requestAnimationFrame: () => 0, cancelAnimationFrame: () => {},
    matchMedia: () => ({ matches: false, addEventListener() {}, removeEventListener() {} }),
    addEventListener() {}, removeEventListener() {}
  };
  global.window = global.self = global.globalThis = global;
  const context = vm.createContext(global);
  return { document, context, Event, loaded() { state = 'interactive'; } };
}

// Data blocks go into the head, where they change nothing that ships; modules run in the page.
function run(page, script) {
  const text = readFileSync(script.file, 'utf8');
  if (!script.json) return vm.runInContext(text, page.context, { filename: script.file });
  const block = page.document.createElement('script');
  block.id = script.id;
  block.setAttribute('type', 'application/json');
  block.textContent = text;
  page.document.head.appendChild(block);
}

function element(document, name) {
  return name === 'body' ? document.body : document.getElementById(name);
}

// An element's attributes, an inline style without its emptied declarations ("display:" once shown again).
function attributesOf(el) {
  const out = {};
  for (const a of el.attributes) {
    const value = a.name === 'style' ? a.value.split(';').filter((d) => /:\s*\S/.test(d)).join(';') : a.value;
    if (a.name !== 'style' || value) out[a.name] = value;
  }
  return out;
}

export function drawHomeGrid(library) {
  const skeleton = path.join(library, 'shell/index.html');
  const { markup, scripts } = readSkeleton(skeleton);
  const page = makePage(markup);
  for (const script of scripts) if (script.json) run(page, script);
  const before = Object.keys(WATCHED).map((name) => {
    const el = element(page.document, name);
    if (!el) throw new Error(`${skeleton} has no ${name}`);
    return { name, attributes: JSON.stringify(attributesOf(el)), html: el.innerHTML };
  });
  const headBefore = page.document.head.children.length;
  const failures = [];
  page.context.console = { ...console, warn: (...a) => failures.push(a.join(' ')), error: (...a) => failures.push(a.join(' ')) };
  for (const script of scripts) if (!script.json) run(page, script);
  page.loaded();
  page.document.dispatchEvent(new page.Event('DOMContentLoaded'));
  if (failures.length) throw new Error('the home grid could not be drawn: ' + failures.join('; '));
  const grid = page.document.getElementById('grid');
  if (!grid.querySelector('.qx-author-chip')) throw new Error('the home grid was drawn without author chips');
  grid.setAttribute('data-shipped', page.context.__qxHomeUtil.gridInputs());
  grid.classList.add('qx-shipped');
  const elements = {};
  for (const { name, attributes, html } of before) {
    const el = element(page.document, name);
    const now = { attributes: attributesOf(el) };
    if (WATCHED[name] && el.innerHTML !== html) now.html = el.innerHTML;
    if (JSON.stringify(now.attributes) !== attributes || now.html !== undefined) elements[name] = now;
  }
  const head = [...page.document.head.children].slice(headBefore).map((el) => el.outerHTML);
  return { result: { elements, head }, files: [skeleton, ...scripts.map((s) => s.file)] };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const o = options(process.argv);
  const { result, files } = drawHomeGrid(path.resolve(o.library));
  writeFileSync(o.out, JSON.stringify(result));
  if (o.depfile) writeFileSync(o.depfile, `${o.out}: ${files.map((f) => f.replace(/ /g, '\\ ')).join(' ')}\n`);
}

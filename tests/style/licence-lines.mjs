// SPDX-License-Identifier: GPL-3.0-or-later
// Every source file of the project opens with the SPDX line of its licence, in its language's comment (after a
// "#!" or "<!DOCTYPE" line where it has one). Lists the files without it and fails; with --fix, adds the line.
//
//   node tests/style/licence-lines.mjs [--fix]
//
// Not sources: content/ (the collection's data, fonts and pictures, under their own terms), data and documents
// (JSON, Markdown, pictures, fuzzing dictionaries), the packer's test fixtures, which are compared as bytes, and the
// client's vendored libraries (library/vendor), each as its makers published it, under the licence NOTICE names.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ID = 'SPDX-License-Identifier: GPL-3.0-or-later';
const FOLDERS = ['.ci', 'bench', 'cmake', 'common', 'launcher', 'library', 'packer', 'scripts', 'tests', 'tools'];
const SKIPPED = new Set(['node_modules', 'tests/packer/fixtures', 'library/vendor']);

const SLASHES = { open: '// ', close: '' };
const HASH = { open: '# ', close: '' };
const COMMENTS = {
  '.cpp': SLASHES, '.h': SLASHES, '.js': SLASHES, '.mjs': SLASHES,
  '.css': { open: '/* ', close: ' */' },
  '.html': { open: '<!-- ', close: ' -->' },
  '.py': HASH, '.cmake': HASH, '.sh': HASH
};

// The comment a file's licence line takes, or null for a file that is not a source; a file without an extension
// is a source when it is a script ("#!").
function commentFor(file, text) {
  const name = path.basename(file);
  if (name === 'CMakeLists.txt') return HASH;
  const ext = path.extname(name);
  if (ext) return COMMENTS[ext] || null;
  const first = text().split('\n', 1)[0];
  if (!first.startsWith('#!')) return null;
  return /\bnode\b/.test(first) ? SLASHES : HASH;
}

function* files(dir) {
  for (const entry of readdirSync(path.join(ROOT, dir), { withFileTypes: true })) {
    const rel = path.posix.join(dir, entry.name);
    if (SKIPPED.has(entry.name) || SKIPPED.has(rel)) continue;
    if (entry.isDirectory()) yield* files(rel);
    else if (entry.isFile()) yield rel;
  }
}

// The line the licence line goes after: a "#!" or "<!DOCTYPE" line keeps its place at the top.
function preamble(text) {
  return /^(#!|<!DOCTYPE)/i.test(text) ? text.slice(0, text.indexOf('\n') + 1) : '';
}

const fix = process.argv.includes('--fix');
const missing = [];
for (const file of ['CMakeLists.txt', ...FOLDERS.flatMap((dir) => [...files(dir)])]) {
  const full = path.join(ROOT, file);
  const comment = commentFor(file, () => readFileSync(full, 'utf8'));
  if (!comment) continue;
  const text = readFileSync(full, 'utf8');
  const line = comment.open + ID + comment.close + '\n';
  const head = preamble(text);
  if (text.startsWith(line, head.length)) continue;
  missing.push(file);
  if (fix) writeFileSync(full, head + line + text.slice(head.length));
}

if (missing.length && !fix) {
  const count = missing.length === 1 ? '1 source file does' : `${missing.length} source files do`;
  console.error(`${count} not open with "${ID}" (node tests/style/licence-lines.mjs --fix adds it):`);
  for (const file of missing) console.error('  ' + file);
  process.exit(1);
}
if (fix) console.log(`added the licence line to ${missing.length} ${missing.length === 1 ? 'file' : 'files'}`);

// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the committed catalogue data (manifest, sections, decor, portraits, hall, fonts)
// against the rules the client and the packer rely on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, existsSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const CONTENT = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'content');
const readJson = (name) => JSON.parse(readFileSync(join(CONTENT, name), 'utf8'));

const manifest = readJson('manifest.json');
const sections = readJson('authors.json').sections;
const decor = readJson('section-decor.json');
const metas = manifest.books.map((b) => b.meta);
const worksDir = join(CONTENT, 'works');
const workSources = existsSync(worksDir)
  ? readdirSync(worksDir).filter((f) => f.endsWith('.md')).map((f) => f.slice(0, -3))
  : [];

const SECTION_IDS = ['woodlands', 'plains', 'colonial', 'founding', 'presidents', 'west',
  'freedom', 'reform', 'freemasonry'];
const GLYPHS = ['bow', 'compass', 'lectern', 'sun', 'dialogue', 'theatre', 'lyre', 'column',
  'scroll', 'tripod', 'chain', 'hourglass', 'triquetra', 'taiji', 'wheel', 'star', 'asterisk'];

function luminance(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
    .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const whiteContrast = (hex) => 1.05 / (luminance(hex) + 0.05);

// A work source as plain running text: markdown escapes, reference and footnote
// markers, emphasis and hard line breaks removed, white space collapsed.
function plainText(markdown) {
  return markdown
    .replace(/^\{[#^][^}]*\} /gm, '')
    .replace(/\\\n/g, ' ')
    .replace(/\\([\\`*_{}[\]()#+\-.!<>|])/g, '$1')
    .replace(/(^|[^\\])[*_]/g, '$1')
    .replace(/\s+/g, ' ');
}

function jpegSize(bytes) {
  assert.equal(bytes.readUInt16BE(0), 0xffd8, 'not a JPEG');
  for (let at = 2; at < bytes.length;) {
    const marker = bytes.readUInt16BE(at);
    if (marker >= 0xffc0 && marker <= 0xffcf && ![0xffc4, 0xffc8, 0xffcc].includes(marker)) {
      return { width: bytes.readUInt16BE(at + 7), height: bytes.readUInt16BE(at + 5) };
    }
    at += 2 + bytes.readUInt16BE(at + 2);
  }
  throw new Error('no frame header');
}

test('manifest header and 53 distinct well-formed work keys', () => {
  assert.equal(manifest.type, 'tolvar-manifest');
  assert.equal(manifest.version, 1);
  assert.equal(metas.length, 53);
  assert.equal(new Set(metas.map((m) => m.key)).size, 53);
  for (const { key } of metas) assert.match(key, /^[a-z0-9]+(-[a-z0-9]+)*$/);
});

test('work keys match the work sources', { skip: workSources.length === 0 && 'no content/works yet' }, () => {
  assert.deepEqual([...workSources].sort(), metas.map((m) => m.key).sort());
});

test('every work record and text record is complete', () => {
  for (const { meta, text } of manifest.books) {
    for (const field of ['key', 'en', 'color', 'author', 'form', 'kind', 'blurb']) {
      assert.equal(typeof meta[field], 'string', `${meta.key}: meta.${field}`);
      assert.notEqual(meta[field].trim(), '', `${meta.key}: meta.${field}`);
    }
    assert.match(meta.form, /^[A-Z]+$/, meta.key);
    assert.ok(['prose', 'verse'].includes(meta.kind), meta.key);
    assert.equal(text.title, meta.en, meta.key);
    assert.equal(text.lang, 'eng', meta.key);
    assert.ok(text.translator && text.short, meta.key);
    assert.ok(meta.en.length >= 12, `${meta.key}: title too short for the cards`);
  }
});

test('colours are lowercase #rrggbb and keep white text readable', () => {
  for (const { key, color } of metas) {
    assert.match(color, /^#[0-9a-f]{6}$/, key);
    assert.ok(whiteContrast(color) >= 4.5, `${key}: ${color} gives ${whiteContrast(color).toFixed(2)}:1`);
  }
});

test('blurbs are 92 to 326 characters', () => {
  for (const { key, blurb } of metas) {
    assert.ok(blurb.length >= 92 && blurb.length <= 326, `${key}: ${blurb.length} characters`);
  }
});

test('the verse work and the paragraph-cited work carry their reading settings', () => {
  const byKind = manifest.books.filter((b) => b.meta.kind === 'verse');
  assert.deepEqual(byKind.map((b) => b.text.noSpeakerLabels), [true]);
  const withReference = manifest.books.filter((b) => b.text.reference);
  assert.equal(withReference.length, 1);
  assert.deepEqual(withReference[0].text.reference, { label: 'Paragraph', abbr: '', placeholder: 'e.g. 1' });
});

test('nine sections then an empty "Other"; every author in exactly one section', () => {
  assert.equal(sections.length, 10);
  assert.deepEqual(sections.at(-1), { name: 'Other', authors: [] });
  const listed = sections.flatMap((s) => s.authors);
  const authors = new Set(metas.map((m) => m.author));
  for (const author of authors) {
    assert.equal(listed.filter((a) => a === author).length, 1, `${author} listed once`);
  }
  for (const author of listed) assert.ok(authors.has(author), `${author} has a work`);
});

test('section decor: one entry per section with id, glyph, era and line only', () => {
  const named = sections.slice(0, -1).map((s) => s.name);
  assert.deepEqual(Object.keys(decor), named);
  assert.deepEqual(named.map((n) => decor[n].id), SECTION_IDS);
  for (const name of named) {
    assert.deepEqual(Object.keys(decor[name]), ['id', 'glyph', 'era', 'line'], name);
    assert.ok(GLYPHS.includes(decor[name].glyph), `${name}: glyph ${decor[name].glyph}`);
    assert.ok(decor[name].era && decor[name].line, name);
    assert.match(decor[name].line, /^[^\s].*[.?!]$/, `${name}: one whole sentence`);
  }
});

test('each section line is quoted word for word from one of its works',
  { skip: workSources.length === 0 && 'no content/works yet' }, () => {
    for (const { name, authors } of sections.slice(0, -1)) {
      const keys = metas.filter((m) => authors.includes(m.author)).map((m) => m.key);
      const found = keys.some((key) => existsSync(join(worksDir, `${key}.md`))
        && plainText(readFileSync(join(worksDir, `${key}.md`), 'utf8')).includes(decor[name].line));
      assert.ok(found, `${name}: "${decor[name].line}" not found in ${keys.join(', ')}`);
    }
  });

test('portraits are 300 x 420 JPEGs of authors in the manifest', () => {
  const portraits = readJson('portraits/portraits.json');
  const authors = new Set(metas.map((m) => m.author));
  assert.ok(Object.keys(portraits).length > 0);
  for (const [author, file] of Object.entries(portraits)) {
    assert.ok(authors.has(author), `${author} is an author of the collection`);
    const size = jpegSize(readFileSync(join(CONTENT, 'portraits', file)));
    assert.deepEqual(size, { width: 300, height: 420 }, file);
  }
});

test('six hall pictures, oriented as named and compact', () => {
  const hall = readJson('hall/hall.json');
  const roles = ['light', 'sepia', 'dark'].flatMap((t) => [`${t}-landscape`, `${t}-portrait`]);
  assert.deepEqual(Object.keys(hall).sort(), roles.sort());
  for (const [role, file] of Object.entries(hall)) {
    const path = join(CONTENT, 'hall', file);
    const { width, height } = jpegSize(readFileSync(path));
    assert.equal(width > height, role.endsWith('landscape'), role);
    assert.ok(width <= (role.endsWith('landscape') ? 1920 : 1080), `${role}: ${width} wide`);
    assert.ok(statSync(path).size <= 256000, `${role}: ${statSync(path).size} bytes`);
  }
});

test('fonts.css names only woff2 files that exist, each family with its licence', () => {
  const css = readFileSync(join(CONTENT, 'fonts', 'fonts.css'), 'utf8');
  const urls = [...css.matchAll(/url\(([^)]+)\)/g)].map((m) => m[1].replace(/^['"]|['"]$/g, ''));
  assert.ok(urls.length > 0);
  for (const url of urls) {
    assert.match(url, /^\.\/[a-z0-9-]+\.woff2$/);
    assert.ok(existsSync(join(CONTENT, 'fonts', url)), url);
  }
  for (const pkg of new Set(urls.map((u) => u.slice(2).split('-latin')[0]))) {
    assert.ok(existsSync(join(CONTENT, 'fonts', `${pkg}-LICENSE.txt`)), `${pkg} licence`);
  }
});

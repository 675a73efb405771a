// SPDX-License-Identifier: GPL-3.0-or-later
// Runs client files as the document runs its scripts: one after another, in one global of their own that is also
// their `window`, so they publish and find each other under the global names the browser would give them.
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const LIBRARY = new URL('../../library/', import.meta.url);

// `files` are paths under library/; `globals` are what the files expect of the page (by default a document that has
// finished loading and holds nothing); `prepare(window)` may define more (a getter that throws) before the files run.
export function loadClient(files, globals = {}, prepare = () => {}) {
  const document = { readyState: 'complete', addEventListener: () => {}, getElementById: () => null };
  const window = vm.createContext({ console, setTimeout, clearTimeout, setInterval, clearInterval, document, ...globals });
  window.window = window;
  prepare(window);
  for (const file of files) vm.runInContext(readFileSync(new URL(file, LIBRARY), 'utf8'), window, { filename: file });
  return window;
}

// Local storage over a Map, with switches that make it fail the way browsers do.
export function memoryStorage(items = {}) {
  const map = new Map(Object.entries(items));
  const storage = {
    map,
    refuseWrites: false,
    unreadable: new Set(),
    get length() { return map.size; },
    key: (i) => [...map.keys()][i] ?? null,
    getItem(key) {
      if (storage.unreadable.has(key)) throw new DOMException('The operation is insecure.', 'SecurityError');
      return map.has(key) ? map.get(key) : null;
    },
    setItem(key, value) {
      if (storage.refuseWrites) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      map.set(key, String(value));
    },
    removeItem(key) {
      if (storage.refuseWrites) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      map.delete(key);
    }
  };
  return storage;
}

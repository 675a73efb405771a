// SPDX-License-Identifier: GPL-3.0-or-later
// The boot list and the retry loop of the module helpers, run in a small stand-in for the page: starts run in the
// order they were registered, one that throws does not stop the rest, a late start runs at once; retries stop at
// the first success or after their number of attempts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const SOURCE = readFileSync(new URL('../../library/shell/module.js', import.meta.url), 'utf8');

// A page whose document is still loading; `ready()` fires DOMContentLoaded.
function page() {
  const listeners = [];
  const errors = [];
  const document = {
    readyState: 'loading',
    addEventListener: (type, fn) => { if (type === 'DOMContentLoaded') listeners.push(fn); }
  };
  const context = {
    document,
    setTimeout,
    console: { warn: () => {}, error: (...args) => errors.push(args.join(' ')) }
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(SOURCE, context);
  return {
    w: context,
    errors,
    ready() { document.readyState = 'interactive'; listeners.forEach((fn) => fn()); }
  };
}

test('starts run at DOMContentLoaded in the order registered; a failing one is logged and the rest run', () => {
  const { w, errors, ready } = page();
  const ran = [];
  w.__qxOnBoot('a', () => { ran.push('a'); w.__qxOnBoot('added by a', () => ran.push('added by a')); });
  w.__qxOnBoot('broken', () => { throw new Error('boom'); });
  w.__qxOnBoot('b', () => ran.push('b'));
  assert.deepEqual(ran, [], 'nothing runs before the document is parsed');
  ready();
  assert.deepEqual(ran, ['a', 'b', 'added by a']);
  assert.deepEqual([...w.__qxBootOrder()], ['a', 'broken', 'b', 'added by a']);
  assert.match(errors[0], /boot: broken failed/);
  w.__qxOnBoot('late', () => ran.push('late'));
  assert.deepEqual(ran.at(-1), 'late', 'a start registered after the list ran runs at once');
});

test('retry: stops at the first success, or after its attempts; an error is a failed attempt', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const { w } = page();
  const cases = [
    // [results of the attempts, tries, attempts expected]
    [[false, false, true, false], 10, 3],
    [[false, false, false, false, false], 3, 3],
    [['throw', true], 5, 2],
    [[true], 1, 1]
  ];
  for (const [results, tries, expected] of cases) {
    let calls = 0;
    w.__qxRetry(() => {
      const r = results[calls++];
      if (r === 'throw') throw new Error('not yet');
      return r;
    }, 100, tries);
    for (let i = 0; i < 20; i++) t.mock.timers.tick(100);
    assert.equal(calls, expected, JSON.stringify(results));
  }
  const gaps = [];
  let last = Date.now(), n = 0;
  w.__qxRetry(() => { gaps.push(Date.now() - last); last = Date.now(); return ++n === 4; }, (failed) => failed * 50, 10);
  for (let i = 0; i < 20; i++) t.mock.timers.tick(50);
  assert.deepEqual(gaps.slice(1), [50, 100, 150], 'a function gives the wait after each failed attempt');
});

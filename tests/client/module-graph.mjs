// SPDX-License-Identifier: GPL-3.0-or-later
// The client's module graph, read from the source: the scripts a document runs, in its order, what each defines on
// the page's global object and what it takes from it by name. Modules find each other only by global names (a call
// behind a `typeof` guard, a `__qxWrap('name', …)`, a bare call, a member of a shared record), so a renamed or
// missing name fails silently in the browser; here it is a problem named by file and line.
//
//   const problems = checkScripts(documentScripts('library/shell/index.html', repoRoot));
//
// A name is defined by a global function or variable of a script, by `window.name = …` (or `self.`, `globalThis.`,
// or the parameter of a function called on the spot with the global object) anywhere, or by `__qxOnce('name')`;
// platform names are those of the `globals` package (browser and ECMAScript). A name given as a literal to a local
// function that calls `window[name]` is a use too. A record is a global whose every definition is an object literal;
// its members are the literal's keys and every `record.member = …`, and a member it lacks is a problem too.
// A wrap must come after the definition of its target in the document: a definition counts from where its script
// runs it (at the top level, or in a function called on the spot), one inside any other function only after the
// document has run (a boot start, a handler), and so does a wrap there.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import * as acorn from 'acorn';
import * as walk from 'acorn-walk';
import { analyze } from 'eslint-scope';
import globals from 'globals';

const PLATFORM = new Set([...Object.keys(globals.browser), ...Object.keys(globals.builtin)]);
const OBJECT_MEMBERS = new Set(Object.getOwnPropertyNames(Object.prototype));
const GLOBAL_OBJECTS = new Set(['window', 'self', 'globalThis']);
const SCRIPT_TYPES = /^(text|application)\/(javascript|ecmascript)$|^module$/i;
const AFTER_DOCUMENT = Infinity;

function attribute(tag, name) {
  const m = new RegExp('\\s' + name + '\\s*=\\s*"([^"]*)"', 'i').exec(tag);
  return m ? m[1] : null;
}

// The scripts the browser runs from the skeleton at `htmlFile`, in document order, as {file, text}: each
// `<script src>` of no type or a script type (the packer inlines these same lines), and any inline script, whose
// text keeps its lines so that problems point into the skeleton. `file` is relative to `relativeTo`.
export function documentScripts(htmlFile, relativeTo = path.dirname(htmlFile)) {
  const html = readFileSync(htmlFile, 'utf8').replace(/<!--[\s\S]*?-->/g, (c) => c.replace(/[^\n]/g, ' '));
  const scripts = [];
  for (const m of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
    const src = attribute(m[1], 'src'), type = attribute(m[1], 'type');
    if (type && !SCRIPT_TYPES.test(type)) continue;
    if (src) {
      const file = path.resolve(path.dirname(htmlFile), src);
      scripts.push({ file: path.relative(relativeTo, file), text: readFileSync(file, 'utf8') });
    } else if (m[2].trim()) {
      const lines = html.slice(0, m.index + m[0].indexOf('>') + 1).split('\n').length - 1;
      scripts.push({ file: path.relative(relativeTo, htmlFile), text: '\n'.repeat(lines) + m[2] });
    }
  }
  return scripts;
}

const isFunction = (node) => /^(FunctionExpression|ArrowFunctionExpression|FunctionDeclaration)$/.test(node.type);
const literal = (node) => (node && node.type === 'Literal' && typeof node.value === 'string' ? node.value : null);
const line = (node) => node.loc.start.line;
// The member a member expression names (`a.b`, `a['b']`), else null.
const memberName = (node) => (node.computed ? literal(node.property) : node.property.name);

// One script's syntax tree, with each node's parent and the scopes of its names.
class Script {
  constructor({ file, text }, index) {
    this.file = file;
    this.index = index;
    this.ast = acorn.parse(text, { ecmaVersion: 'latest', sourceType: 'script', locations: true, ranges: true });
    this.parents = new WeakMap();
    walk.fullAncestor(this.ast, (node, _state, ancestors) => {
      if (ancestors.length > 1) this.parents.set(node, ancestors[ancestors.length - 2]);
    });
    this.scopes = analyze(this.ast, { ecmaVersion: 2022, sourceType: 'script' });
    this.variableOf = new WeakMap(); // identifier -> the variable it names (undefined: a free name)
    for (const scope of this.scopes.scopes) {
      for (const ref of scope.references) if (ref.resolved) this.variableOf.set(ref.identifier, ref.resolved);
    }
    this.globalAliases = new WeakSet();
    this.findGlobalAliases();
  }

  parent(node) { return this.parents.get(node); }

  // A function runs with its script when it is called on the spot: (function () { … })() or ….call(this).
  calledOnTheSpot(fn) {
    const parent = this.parent(fn);
    if (parent.type === 'CallExpression' && parent.callee === fn) return true;
    if (parent.type !== 'MemberExpression' || parent.object !== fn || parent.computed) return false;
    const call = this.parent(parent);
    return /^(call|apply)$/.test(parent.property.name) && call.type === 'CallExpression' && call.callee === parent;
  }

  // Where a node's code runs in the document's order: (script, offset) when its script runs it, else after.
  at(node) {
    for (let n = this.parent(node); n; n = this.parent(n)) {
      if (isFunction(n) && !this.calledOnTheSpot(n)) return AFTER_DOCUMENT;
    }
    return this.index * 1e9 + node.start;
  }

  atTopLevel(node) {
    for (let n = this.parent(node); n; n = this.parent(n)) if (isFunction(n) && n.type !== 'ArrowFunctionExpression') return false;
    return true;
  }

  // The global object under its own names, or `this` at the top level.
  isGlobalObject(node) {
    if (node.type === 'Identifier') return GLOBAL_OBJECTS.has(node.name) && !this.variableOf.get(node) || this.globalAliases.has(node);
    if (node.type === 'ThisExpression') return this.atTopLevel(node);
    return node.type === 'ConditionalExpression' && this.isGlobalObject(node.consequent) && this.isGlobalObject(node.alternate);
  }

  // The parameter of a function called on the spot with the global object stands for it:
  // (function (root) { root.name = … })(typeof globalThis !== 'undefined' ? globalThis : this).
  findGlobalAliases() {
    walk.simple(this.ast, {
      CallExpression: (call) => {
        if (!isFunction(call.callee)) return;
        call.callee.params.forEach((param, i) => {
          if (param.type !== 'Identifier' || !call.arguments[i] || !this.isGlobalObject(call.arguments[i])) return;
          const variable = this.scopes.acquire(call.callee).set.get(param.name);
          for (const ref of variable.references) this.globalAliases.add(ref.identifier);
        });
      }
    });
  }

  // The global that `window.name` (or `window['name']`) names, else null.
  globalMember(node) {
    return node.type === 'MemberExpression' && this.isGlobalObject(node.object) ? memberName(node) : null;
  }

  // The global a node stands for: a free name, a name of the script's top level, `window.name` (also as the value of
  // an assignment to it), or a local variable set once to one of these (`var BT = __qxBlockText;`). Else null.
  globalNamed(node) {
    if (node.type === 'MemberExpression') return this.globalMember(node);
    if (node.type === 'AssignmentExpression' && node.operator === '=') return this.globalNamed(node.left);
    if (node.type !== 'Identifier' || this.isGlobalObject(node)) return null;
    const variable = this.variableOf.get(node);
    if (!variable || variable.scope.type === 'global') return node.name;
    return this.aliasOf(variable);
  }

  aliasOf(variable) {
    if (variable.aliasOf !== undefined) return variable.aliasOf;
    variable.aliasOf = null;
    const def = variable.defs.length === 1 ? variable.defs[0] : null;
    if (def && def.type === 'Variable' && def.node.init && variable.references.every((r) => r.init || !r.isWrite())) {
      variable.aliasOf = this.globalNamed(def.node.init);
    }
    return variable.aliasOf;
  }

  // The members an object value certainly has: an object literal (`x || {…}` too) or a local variable set to one
  // (with the members the script assigns to it); null when not known.
  shapeOf(value) {
    if (!value) return null;
    if (value.type === 'LogicalExpression' && value.operator === '||') return this.shapeOf(value.right);
    if (value.type === 'ObjectExpression') {
      const keys = new Set();
      for (const p of value.properties) {
        const key = p.type === 'Property' && !p.computed ? p.key.name ?? literal(p.key) : null;
        if (key === null) return null;
        keys.add(key);
      }
      return keys;
    }
    const variable = value.type === 'Identifier' ? this.variableOf.get(value) : null;
    if (!variable || variable.scope.type === 'global' || variable.defs.length !== 1 || variable.defs[0].type !== 'Variable') return null;
    const keys = this.shapeOf(variable.defs[0].node.init);
    if (!keys) return null;
    for (const ref of variable.references) {
      const member = this.parent(ref.identifier);
      if (member.type !== 'MemberExpression' || member.object !== ref.identifier) continue;
      const target = this.parent(member);
      if (target.type !== 'AssignmentExpression' || target.left !== member) continue;
      const key = memberName(member);
      if (key === null) return null;
      keys.add(key);
    }
    return keys;
  }
}

// How a use reads in a message: a guard (typeof, or the test of a condition), a call, or a plain read.
function useKind(script, node) {
  const parent = script.parent(node);
  if (parent.type === 'UnaryExpression' && (parent.operator === 'typeof' || parent.operator === '!')) return 'guards';
  if (parent.type === 'CallExpression' && parent.callee === node) return 'calls';
  if ((parent.type === 'LogicalExpression' && parent.left === node) ||
      (/^(IfStatement|ConditionalExpression)$/.test(parent.type) && parent.test === node)) {
    return 'guards';
  }
  return 'reads';
}

// Functions of a script that call a global by a name they are given (`function call(name) { window[name]() }`), by
// the position of that parameter; a parameter passed on to such a position makes its function one too.
function dispatchUses(script, uses) {
  const dispatchers = new Map();
  const functionName = (fn) => {
    if (fn.type === 'FunctionDeclaration') return fn.id.name;
    const parent = script.parent(fn);
    return parent.type === 'VariableDeclarator' && parent.id.type === 'Identifier' ? parent.id.name : null;
  };
  // `id` is passed where a global's name is expected; true when that makes a new dispatcher.
  const dispatches = (id) => {
    const variable = script.variableOf.get(id);
    const def = variable && variable.defs.length === 1 ? variable.defs[0] : null;
    if (!def || def.type !== 'Parameter') return false;
    const fn = def.node, i = fn.params.indexOf(def.name);
    const parent = script.parent(fn);
    // ["a", "b"].forEach(function (name) { window[name]… }): each literal is a use.
    if (i === 0 && parent.type === 'CallExpression' && parent.arguments[0] === fn &&
        parent.callee.type === 'MemberExpression' && parent.callee.object.type === 'ArrayExpression') {
      for (const el of parent.callee.object.elements) {
        if (literal(el) !== null) uses.push({ name: el.value, line: line(el), kind: 'calls' });
      }
      return false;
    }
    const name = functionName(fn);
    if (i < 0 || !name || dispatchers.get(name) === i) return false;
    dispatchers.set(name, i);
    return true;
  };
  const calls = [];
  walk.simple(script.ast, {
    MemberExpression(node) {
      if (node.computed && node.property.type === 'Identifier' && script.isGlobalObject(node.object)) dispatches(node.property);
    },
    CallExpression(node) { if (node.callee.type === 'Identifier') calls.push(node); }
  });
  const argumentAt = (call) => (dispatchers.has(call.callee.name) ? call.arguments[dispatchers.get(call.callee.name)] : null);
  for (let changed = true; changed;) {
    changed = false;
    for (const call of calls) {
      const arg = argumentAt(call);
      if (arg && arg.type === 'Identifier' && dispatches(arg)) changed = true;
    }
  }
  for (const call of calls) {
    const arg = argumentAt(call);
    if (literal(arg) !== null) uses.push({ name: arg.value, line: line(arg), kind: 'calls' });
  }
}

// What one script defines and uses: {defs, uses, wraps, writes, members, memberUses}. Definitions and wraps carry
// `at`, their place in the document's order (AFTER_DOCUMENT for code in a function that runs later); a definition
// carries `shape`, the members of the record it makes (null when it makes none that is known).
export function readScript(source, index = 0) {
  const script = new Script(source, index);
  const defs = [], uses = [], wraps = [], writes = [], members = [], memberUses = [];

  for (const variable of script.scopes.globalScope.variables) {
    for (const def of variable.defs) {
      // A function declaration is there from the start of its script; a variable once its declaration has run.
      const at = def.type === 'FunctionName' ? index * 1e9 : script.at(def.name);
      const shape = def.type === 'Variable' ? script.shapeOf(def.node.init) : null;
      defs.push({ name: variable.name, line: line(def.name), at, shape });
    }
  }
  for (const ref of script.scopes.globalScope.through) {
    const id = ref.identifier;
    if (ref.isWrite() && !ref.isRead()) writes.push({ name: id.name, line: line(id) });
    else if (!script.isGlobalObject(id)) uses.push({ name: id.name, line: line(id), kind: useKind(script, id) });
  }
  dispatchUses(script, uses);

  walk.simple(script.ast, {
    MemberExpression(node) {
      const parent = script.parent(node);
      const assigned = parent.type === 'AssignmentExpression' && parent.left === node;
      const name = script.globalMember(node);
      if (name !== null) {
        if (assigned) defs.push({ name, line: line(node), at: script.at(node), shape: parent.operator === '=' ? script.shapeOf(parent.right) : null });
        if (!(assigned && parent.operator === '=') && !(parent.type === 'UnaryExpression' && parent.operator === 'delete')) {
          uses.push({ name, line: line(node), kind: useKind(script, node) });
        }
        return;
      }
      const record = script.globalNamed(node.object);
      if (record === null) return;
      const member = memberName(node);
      const via = node.object.type === 'Identifier' && node.object.name !== record ? node.object.name : record;
      if (assigned) members.push({ record, member });
      else if (member !== null) memberUses.push({ record, member, via, line: line(node), kind: useKind(script, node) });
    },
    CallExpression(node) {
      const callee = node.callee.type === 'Identifier' ? node.callee.name : script.globalMember(node.callee);
      const name = literal(node.arguments[0]);
      if (name === null) return;
      if (callee === '__qxWrap') wraps.push({ name, line: line(node), at: script.at(node) });
      // An install-once flag is set before its module publishes anything, often a record of the same name.
      if (callee === '__qxOnce') defs.push({ name, line: line(node), at: script.at(node), flag: true });
    }
  });
  return { file: source.file, defs, uses, wraps, writes, members, memberUses };
}

// Every problem of the scripts, in document order, as "file:line: what"; empty when the graph holds. `outside` names
// globals that something other than the scripts defines (name -> why).
export function checkScripts(scripts, { outside = {} } = {}) {
  const read = scripts.map((source, i) => {
    try {
      return readScript(source, i);
    } catch (e) {
      if (!(e instanceof SyntaxError)) throw e;
      return { file: source.file, error: `${source.file}:${e.loc ? e.loc.line : 1}: ${e.message}` };
    }
  });
  const firstDefinition = new Map();
  const records = new Map(); // name -> its members, or null when not a record of known members
  for (const s of read.filter((r) => !r.error)) {
    for (const d of s.defs) {
      const first = firstDefinition.get(d.name);
      if (!first || d.at < first.at) firstDefinition.set(d.name, { ...d, file: s.file });
      if (d.flag) continue;
      const keys = records.has(d.name) ? records.get(d.name) : new Set();
      records.set(d.name, keys && d.shape ? new Set([...keys, ...d.shape]) : null);
    }
  }
  for (const s of read.filter((r) => !r.error)) {
    for (const m of s.members) {
      const keys = records.get(m.record);
      if (keys) m.member === null ? records.set(m.record, null) : keys.add(m.member);
    }
  }

  const known = (name) => firstDefinition.has(name) || PLATFORM.has(name) || Object.hasOwn(outside, name);
  const problems = [];
  for (const s of read) {
    if (s.error) {
      problems.push(s.error);
      continue;
    }
    const found = new Map(); // "line name" -> [line, what]: one problem a name and line
    const add = (at, key, what) => { if (!found.has(at + ' ' + key)) found.set(at + ' ' + key, [at, what]); };
    const byKind = (a, b) => ['guards', 'calls', 'reads'].indexOf(a.kind) - ['guards', 'calls', 'reads'].indexOf(b.kind);
    for (const u of [...s.uses].sort(byKind)) {
      if (!known(u.name)) add(u.line, u.name, `${u.kind} ${u.name}, which no module defines`);
    }
    for (const w of s.writes) {
      if (!known(w.name)) add(w.line, w.name, `assigns ${w.name}, which no module declares (declare it, or set window.${w.name})`);
    }
    for (const u of [...s.memberUses].sort(byKind)) {
      const keys = records.get(u.record);
      if (keys && !keys.has(u.member) && !OBJECT_MEMBERS.has(u.member)) {
        add(u.line, u.via + '.' + u.member, `${u.kind} ${u.via}.${u.member}, which ${u.record} does not have`);
      }
    }
    for (const w of s.wraps) {
      const def = firstDefinition.get(w.name);
      if (!def) add(w.line, w.name, `wraps ${w.name}, which no module defines`);
      else if (!(def.at < w.at)) add(w.line, w.name, `wraps ${w.name} before its definition (${def.file}:${def.line}) has run`);
    }
    for (const [at, what] of [...found.values()].sort((a, b) => a[0] - b[0])) problems.push(`${s.file}:${at}: ${what}`);
  }
  return problems;
}

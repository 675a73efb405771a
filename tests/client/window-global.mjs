// SPDX-License-Identifier: GPL-3.0-or-later
// Client files that publish on `window` run under node with the global object as their window; imported before them.
globalThis.window = globalThis;

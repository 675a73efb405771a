// Shared by the benchmarks that time the library coming on screen.

// Runs in the page before any of its scripts: notes when the grid first holds author chips, then waits a frame.
export function watchGrid() {
  window.__benchGrid = null;
  const check = () => {
    if (window.__benchGrid !== null) return;
    if (document.querySelector('#grid .qx-author-chip')) {
      const seen = performance.now();
      window.__benchGrid = -1;
      requestAnimationFrame(() => setTimeout(() => { window.__benchGrid = Math.max(seen, performance.now()); }, 0));
      return;
    }
    requestAnimationFrame(check);
  };
  new MutationObserver(check).observe(document, { childList: true, subtree: true });
  requestAnimationFrame(check);
}

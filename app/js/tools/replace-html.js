// Rewrites an element's markup only when it differs from what this module last wrote there.
// Render operations run on every keystroke and slider step; most of them leave a table as it was,
// and skipping the rewrite keeps them cheap and leaves running copy feedback in place.
const written = new WeakMap();

export function replaceHtml(el, html) {
  if (!el || written.get(el) === html) return;
  el.innerHTML = html;
  written.set(el, html);
}

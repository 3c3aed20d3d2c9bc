// The one way for any part of the page to ask for the full redraw. The renderer registers itself
// at start-up, so nothing that asks needs to import it (and through it every tool).
let renderer = null;

export function setRenderer(render) {
  renderer = render;
}

export function redraw() {
  renderer?.();
}

// Writes to the page only what differs from what it shows. Render operations run on every
// keystroke and slider step and most of them change little: skipping the writes keeps them cheap
// and lets copy feedback that is showing run its course.
const written = new WeakMap();

const showsFeedback = (el) => el.closest('.copied') !== null || el.querySelector('.copied') !== null;

// Same markup as last time is left alone unless something else has changed the text since:
// the end of a copy's feedback puts back the text shown when it began, which may be stale.
export function replaceHtml(el, html) {
  if (!el) return;
  const last = written.get(el);
  if (last && last.html === html && (el.textContent === last.text || showsFeedback(el))) return;
  el.innerHTML = html;
  written.set(el, { html, text: el.textContent });
}

// An element showing copy feedback keeps it; the render after the feedback ends writes the value.
// Answers whether the element now shows `text`.
export function setText(el, text) {
  if (el.textContent === text) return true;
  if (el.classList.contains('copied')) return false;
  el.textContent = text;
  return true;
}

export function setAttr(el, name, value) {
  if (el.getAttribute(name) !== value) el.setAttribute(name, value);
}

export function setStyle(el, prop, value) {
  if (el.style.getPropertyValue(prop) !== value) el.style.setProperty(prop, value);
}

// Writes each field's and slider's min and max into the page's markup from the limits table, so
// the markup can never disagree with the checks and clamps of the script.
import { LIMITS, FIELD_LIMITS } from './js/limits.js';

export function applyFieldLimits(html) {
  for (const [id, key] of Object.entries(FIELD_LIMITS)) {
    const { min, max } = LIMITS[key];
    const tag = new RegExp(`<input\\b[^>]*\\bid="${id}"[^>]*>`);
    const found = html.match(tag);
    if (!found) throw new Error(`build: no <input id="${id}"> in the markup for its limits`);
    const attrs = found[0].replace(/\s(min|max)="[^"]*"/g, '');
    html = html.replace(found[0], () => attrs.replace(/^<input\b/, `<input min="${min}" max="${max}"`));
  }
  return html;
}

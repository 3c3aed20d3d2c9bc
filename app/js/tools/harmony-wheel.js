// The key wheel as SVG markup: two rings of twelve segments, their labels and the centre disc.
// DOM-free, so the geometry can be checked without a page.
import { SLOTS, keySelection, sigText, slotDistance } from './harmony-keys.js';

export const WHEEL_SIZE = 430;
const CX = 215;
const CY = 215;
const OUTER = { from: 155, to: 212 };
const INNER = { from: 101, to: 149 };
const HALF_ARC = 15 - 1.4; // degrees either side of a slot's centre; leaves a 2.8° gap
const MAJOR_LABEL_R = 184;
const MINOR_LABEL_R = 125;

const SELECTED = 'var(--lacquer)';
const NEAR = 'rgba(173,36,33,0.20)';
const PLAIN = 'var(--quiet)';

// Angle of slot i's centre in degrees: slot 0 straight up, growing clockwise (y points down).
export const slotAngle = (i) => 30 * i - 90;

export function polar(r, deg) {
  const a = (deg * Math.PI) / 180;
  return [CX + r * Math.cos(a), CY + r * Math.sin(a)];
}

// One ring segment: outer arc clockwise, across, inner arc back, closed.
export function segmentPath(i, ring) {
  const start = slotAngle(i) - HALF_ARC;
  const end = slotAngle(i) + HALF_ARC;
  const [x0, y0] = polar(ring.to, start);
  const [x1, y1] = polar(ring.to, end);
  const [x2, y2] = polar(ring.from, end);
  const [x3, y3] = polar(ring.from, start);
  return `M${x0} ${y0} A${ring.to} ${ring.to} 0 0 1 ${x1} ${y1} L${x2} ${y2} A${ring.from} ${ring.from} 0 0 0 ${x3} ${y3} Z`;
}

export function labelPoints(i) {
  const [mx, my] = polar(MAJOR_LABEL_R, slotAngle(i));
  const [nx, ny] = polar(MINOR_LABEL_R, slotAngle(i));
  return { major: [mx, my], signature: [mx, my + 13], minor: [nx, ny + 4] };
}

function segmentFill(i, inner, fIdx, fMin) {
  const onSelectedRing = inner === fMin;
  if (i === fIdx) return onSelectedRing ? SELECTED : NEAR;
  return onSelectedRing && slotDistance(i, fIdx) === 1 ? NEAR : PLAIN;
}

// Each segment is a button for assistive technology too: named by its key, pressed when selected.
const keyLabel = (i, inner) => (inner ? `${SLOTS[i].min.slice(0, -1)} minor` : `${SLOTS[i].maj} major`);

const segment = (i, inner, fIdx, fMin) =>
  `<path class="svgseg" data-i="${i}" data-min="${inner ? 1 : 0}" d="${segmentPath(i, inner ? INNER : OUTER)}" ` +
  `fill="${segmentFill(i, inner, fIdx, fMin)}" stroke="var(--stroke)" stroke-width="1" role="button" ` +
  `aria-label="${keyLabel(i, inner)}" aria-pressed="${i === fIdx && inner === fMin}"/>`;

const label = ([x, y], attrs, text) =>
  `<text x="${x}" y="${y}" text-anchor="middle" pointer-events="none" ${attrs}>${text}</text>`;

function slotLabels(i, fIdx, fMin) {
  const { maj, min, acc } = SLOTS[i];
  const p = labelPoints(i);
  const majorOn = i === fIdx && !fMin;
  const minorOn = i === fIdx && fMin;
  return (
    label(p.major, `font-size="16" font-weight="600" fill="${majorOn ? 'var(--porcelain)' : 'var(--ink)'}"`, maj) +
    label(p.signature, `class="mono" font-size="11" font-weight="400" fill="${majorOn ? 'var(--porcelain)' : 'var(--ink2)'}"`, sigText(acc)) +
    label(p.minor, `font-size="12" font-weight="600" fill="${minorOn ? 'var(--porcelain)' : 'var(--ink2)'}"`, min)
  );
}

function centre(fIdx, fMin) {
  const sel = keySelection(fIdx, fMin);
  return (
    `<circle cx="${CX}" cy="${CY}" r="61" fill="var(--panel)" stroke="var(--stroke)" stroke-width="1"/>` +
    label([CX, 211], 'font-size="26" font-weight="700"', sel.name) +
    label([CX, 229], 'font-size="11" font-weight="500" fill="var(--ink2)"', sel.isMin ? 'minor' : 'major') +
    label([CX, 245], 'class="mono" font-size="11.5" font-weight="600" fill="var(--lacquer)"', sigText(sel.slot.acc))
  );
}

// Everything inside the wheel's svg element, in drawing order.
export function wheelMarkup(fIdx, fMin) {
  let out = '';
  for (let i = 0; i < SLOTS.length; i++) {
    out += segment(i, false, fIdx, fMin) + segment(i, true, fIdx, fMin) + slotLabels(i, fIdx, fMin);
  }
  return out + centre(fIdx, fMin);
}

// The beat grid over the waveform, as positions in layout pixels. DOM-free.

// Closer than this, lines merge into a solid fill.
export const MIN_LINE_GAP_PX = 5;
export const BEATS_PER_BAR = 4;

// { mode: 'beats' | 'bars' | 'none', lines: [{ x, bar }] } for a canvas `width` pixels wide.
export function gridLines({ bpm, offset, downbeat, duration }, width) {
  const beatS = 60 / bpm;
  const beatPx = (beatS / duration) * width;
  const mode = beatPx >= MIN_LINE_GAP_PX ? 'beats'
    : BEATS_PER_BAR * beatPx >= MIN_LINE_GAP_PX ? 'bars' : 'none';
  const lines = [];
  if (mode === 'none') return { mode, lines };
  // Beats before the anchor have negative numbers; the bar test needs a modulo that stays positive.
  for (let b = Math.ceil(-offset / beatS); ; b++) {
    const t = offset + b * beatS;
    if (t > duration) break;
    if (t < 0) continue;
    const bar = (((b - downbeat) % BEATS_PER_BAR) + BEATS_PER_BAR) % BEATS_PER_BAR === 0;
    if (mode === 'bars' && !bar) continue;
    lines.push({ x: (t / duration) * width, bar });
  }
  return { mode, lines };
}

// How the beats of a record are counted in bars: beat b lies at offset + b × 60 / bpm; bar 1 is
// the first whole bar of the file, and the beats of a pickup before it are bar 0.
function barNumbering({ bpm, offset, downbeat }) {
  const beatS = 60 / bpm;
  const barOf = (b) => Math.floor((b - downbeat) / BEATS_PER_BAR);
  const startsBar = (b) => (((b - downbeat) % BEATS_PER_BAR) + BEATS_PER_BAR) % BEATS_PER_BAR === 0;
  const firstBeat = Math.ceil(-offset / beatS);
  const firstBar = barOf(firstBeat) + (startsBar(firstBeat) ? 0 : 1);
  return { beatS, firstBeat, startsBar, number: (b) => barOf(b) - firstBar + 1 };
}

// Every beat from `from` to `to` seconds (within the file), for a close-up `width` pixels wide
// that shows that stretch: [{ x, bar, number }], number the bar's (bar lines only).
export function beatsBetween(record, from, to, width) {
  const { offset, duration } = record;
  const { beatS, firstBeat, startsBar, number } = barNumbering(record);
  const beats = [];
  for (let b = Math.max(firstBeat, Math.ceil((from - offset) / beatS)); ; b++) {
    const t = offset + b * beatS;
    if (t > to || t > duration) break;
    const bar = startsBar(b);
    beats.push({ x: ((t - from) / (to - from)) * width, bar, number: bar ? number(b) : null });
  }
  return beats;
}

// The number of the file's last bar (the one its last beat falls in), at least 1.
export function barCount(record) {
  const { beatS, number } = barNumbering(record);
  return Math.max(1, number(Math.floor((record.duration - record.offset) / beatS)));
}

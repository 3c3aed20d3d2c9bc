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

// What the waveform overview and the close-up of the beats draw with: the grid's colours and
// widths, and a canvas made ready for drawing.

export const WAVE_COLOR = 'rgba(38,34,28,0.38)';
export const BAR_COLOR = 'rgba(120,102,153,0.85)';
export const BEAT_COLOR = 'rgba(235,163,61,0.5)';
export const PLAYHEAD_COLOR = 'rgba(173,36,33,0.9)';
// The stretch the close-up shows, marked on the overview.
export const CLOSEUP_BAND_COLOR = 'rgba(120,102,153,0.12)';
export const BAR_WIDTH_PX = 1.4;
export const BEAT_WIDTH_PX = 1;
export const PLAYHEAD_WIDTH_PX = 1.5;
// Plain beats are shorter than bar lines, so the bars stand out: from 18% of the height, over 64%.
export const BEAT_TOP = 0.18;
export const BEAT_SPAN = 0.64;
// Even silence leaves a hairline, so the canvas never looks empty.
export const MIN_HALF_HEIGHT_PX = 0.7;

// A canvas cleared for drawing in layout pixels, { ctx, w, h }, or null while it has no width (its
// tool is hidden). The bitmap follows the device pixel ratio so lines stay sharp on dense screens.
export function canvasForDrawing(canvas) {
  if (!canvas) return null;
  const w = canvas.clientWidth;
  const h = canvas.clientHeight;
  if (!w) return null;
  const dpr = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(w * dpr)) {
    canvas.width = Math.round(w * dpr);
    canvas.height = Math.round(h * dpr);
  }
  const ctx = canvas.getContext('2d');
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, w, h);
  return { ctx, w, h };
}

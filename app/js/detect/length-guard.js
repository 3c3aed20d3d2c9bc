// How long a file lasts, told from its first bytes, so that the page refuses a file it could not
// decode whole without exhausting its memory (the decoder holds every channel at the audio
// context's rate) before it starts. DOM-free.

// Thirty minutes decode to about 700 MB of stereo samples at 48 kHz: beyond that a browser tab
// grinds or fails after minutes.
export const BROWSER_MAX_MINUTES = 30;
// Bytes read to tell the length: tags before the audio may fill some of them.
export const HEAD_BYTES = 1 << 16;
// No compressed format the chooser offers is denser than 320 kb/s: a file of unknown kind lasts at
// least its size at this rate.
const DENSEST_BYTES_PER_S = 40000;
// MP3 frames may vary in rate; the first one is not trusted to be denser than this.
const MP3_LEAST_BYTES_PER_S = 16000;

const text = (view, at, length) =>
  at + length <= view.byteLength ? String.fromCharCode(...new Uint8Array(view.buffer, view.byteOffset + at, length)) : '';

function wavSeconds(view, size) {
  for (let at = 12; at + 8 <= view.byteLength;) {
    const id = text(view, at, 4);
    const length = view.getUint32(at + 4, true);
    if (id === 'fmt ' && at + 16 <= view.byteLength) {
      const byteRate = view.getUint32(at + 16, true);
      return byteRate > 0 ? size / byteRate : null;
    }
    at += 8 + length + (length & 1);
  }
  return null;
}

// AIFF keeps its rate as an 80-bit extended float.
function aiffSeconds(view) {
  for (let at = 12; at + 8 <= view.byteLength;) {
    const id = text(view, at, 4);
    const length = view.getUint32(at + 4, false);
    if (id === 'COMM' && at + 26 <= view.byteLength) {
      const frames = view.getUint32(at + 10, false);
      const exponent = (view.getUint16(at + 16, false) & 0x7fff) - 16383;
      const mantissa = view.getUint32(at + 18, false) * 2 ** 32 + view.getUint32(at + 22, false);
      const rate = mantissa * 2 ** (exponent - 63);
      return rate > 0 ? frames / rate : null;
    }
    at += 8 + length + (length & 1);
  }
  return null;
}

function flacSeconds(view) {
  if (view.byteLength < 26) return null;
  const rate = (view.getUint16(18, false) << 4) | (view.getUint8(20) >> 4);
  const samples = (view.getUint8(21) & 0x0f) * 2 ** 32 + view.getUint32(22, false);
  return rate > 0 && samples > 0 ? samples / rate : null;
}

const MP3_KBPS = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];

function mp3Seconds(view, size) {
  let at = 0;
  if (text(view, 0, 3) === 'ID3' && view.byteLength >= 10) {
    at = 10 + (((view.getUint8(6) & 0x7f) << 21) | ((view.getUint8(7) & 0x7f) << 14) |
      ((view.getUint8(8) & 0x7f) << 7) | (view.getUint8(9) & 0x7f));
  }
  // MPEG-1 layer III frame header: the bit rate of the first frame.
  if (at + 4 > view.byteLength || view.getUint8(at) !== 0xff || (view.getUint8(at + 1) & 0xfe) !== 0xfa) return null;
  const kbps = MP3_KBPS[view.getUint8(at + 2) >> 4] || 0;
  return (size - at) / Math.max(MP3_LEAST_BYTES_PER_S, (kbps * 1000) / 8);
}

// Seconds the file lasts at the least, from its first bytes and its size.
export function leastSeconds(head, size) {
  const view = head instanceof DataView ? head : new DataView(head);
  const kind = text(view, 0, 4);
  let seconds = null;
  if ((kind === 'RIFF' || kind === 'RF64') && text(view, 8, 4) === 'WAVE') seconds = wavSeconds(view, size);
  else if (kind === 'FORM' && ['AIFF', 'AIFC'].includes(text(view, 8, 4))) seconds = aiffSeconds(view);
  else if (kind === 'fLaC') seconds = flacSeconds(view);
  else seconds = mp3Seconds(view, size);
  return seconds ?? size / DENSEST_BYTES_PER_S;
}

// The limit in minutes when `file` lasts longer than the page can decode, else 0.
export async function tooLongMinutes(file) {
  const head = await file.slice(0, HEAD_BYTES).arrayBuffer();
  return leastSeconds(head, file.size) > BROWSER_MAX_MINUTES * 60 ? BROWSER_MAX_MINUTES : 0;
}

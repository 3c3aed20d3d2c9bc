// Reducing a decoded buffer to what the engine and the waveform need. DOM-free.

// Columns of the waveform overview; the canvas picks from these whatever its width.
export const PEAK_COLUMNS = 1600;

// Channels summed into a 32-bit array (so each partial sum is rounded to 32 bits, channel 0
// first), then divided by the channel count. The engine is defined on exactly this signal.
export function monoMix(buf) {
  const mono = new Float32Array(buf.length);
  for (let ch = 0; ch < buf.numberOfChannels; ch++) {
    const data = buf.getChannelData(ch);
    for (let i = 0; i < mono.length; i++) mono[i] += data[i];
  }
  if (buf.numberOfChannels > 1) {
    for (let i = 0; i < mono.length; i++) mono[i] /= buf.numberOfChannels;
  }
  return mono;
}

// The largest absolute sample of each of `cols` equal stretches (fractional widths, so the
// columns cover the signal exactly); an empty stretch gives 0.
export function peakEnvelope(mono, cols) {
  const peaks = new Float32Array(cols);
  const step = mono.length / cols;
  for (let c = 0; c < cols; c++) {
    const end = Math.min(mono.length, Math.floor((c + 1) * step));
    let peak = 0;
    for (let i = Math.floor(c * step); i < end; i++) {
      const v = Math.abs(mono[i]);
      if (v > peak) peak = v;
    }
    peaks[c] = peak;
  }
  return peaks;
}

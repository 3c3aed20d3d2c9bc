// Reducing a decoded buffer to what the engine and the waveform need. DOM-free.

// Columns of the waveform overview; the canvas picks from these whatever its width.
export const PEAK_COLUMNS = 1600;

// Channels summed into a 32-bit array (so each partial sum is rounded to 32 bits, channel 0
// first), then divided by the channel count. The engine is defined on exactly this signal,
// and the desktop program's native mix follows the same rule: a sample whose 32-bit sum
// overflowed although every channel is finite (loud stereo near the largest float) is summed
// again in doubles and divided before rounding, rather than becoming an invalid sample.
export function monoMix(buf) {
  const n = buf.numberOfChannels;
  const channels = [];
  const mono = new Float32Array(buf.length);
  for (let ch = 0; ch < n; ch++) {
    const data = buf.getChannelData(ch);
    channels.push(data);
    for (let i = 0; i < mono.length; i++) mono[i] += data[i];
  }
  if (n > 1) {
    for (let i = 0; i < mono.length; i++) {
      mono[i] /= n;
      if (!Number.isFinite(mono[i])) {
        let sum = 0;
        for (const data of channels) sum += data[i];
        mono[i] = sum / n;
      }
    }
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

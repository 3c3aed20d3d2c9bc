// The Space tool's numbers: reverb and delay times locked to the bar. DOM-free.
import { f1 } from '../format.js';
import { barMs } from '../music.js';

// Ready-made reverb spaces: total length in bars, pre-delay as 1/N of a bar.
export const RPRESETS = [
  { name: 'Tight Ambience', uses: 'drums, percussion', bars: 0.25, pre: 256 },
  { name: 'Small Room', uses: 'guitars, keys', bars: 0.5, pre: 128 },
  { name: 'Medium Room', uses: 'vocals, snare', bars: 1, pre: 64 },
  { name: 'Large Hall', uses: 'ballad vocals, pads', bars: 2, pre: 32 },
  { name: 'Epic Wash', uses: 'ambient, cinematic', bars: 4, pre: 16 },
];

// Tempo-synced delays as fractions of a bar, kept in this order (not sorted by length).
export const DPICKS = [
  { label: '1/4', bar: 1 / 4 },
  { label: '1/8D', bar: 1.5 / 8 },
  { label: '1/8', bar: 1 / 8 },
  { label: '1/8T', bar: 2 / 24 },
  { label: '1/16D', bar: 1.5 / 16 },
  { label: '1/16', bar: 1 / 16 },
  { label: '1/32', bar: 1 / 32 },
];

export const BAR_CHOICES = [0.25, 0.5, 1, 2, 4, 8];
export const PRE_CHOICES = [256, 128, 64, 32, 16];

export const barMsAt = barMs;

export function barLabel(bars) {
  if (bars === 0.25) return '¼ bar';
  if (bars === 0.5) return '½ bar';
  return `${bars} bar${bars > 1 ? 's' : ''}`;
}

const ms = (v) => ({ text: `${f1(v)} ms`, cv: f1(v) });

// Everything the tool shows, as texts with their copy values.
export function spaceView(bpm, cBars, cPre) {
  const bar = barMsAt(bpm);
  const customTotal = bar * cBars;
  const customPre = bar / cPre;
  return {
    tiles: [ms(bar), ms(bar / 4), ms(bar / 64)],
    reverbs: RPRESETS.map((p) => {
      const total = bar * p.bars;
      const pre = bar / p.pre;
      return {
        name: p.name,
        sub: `${p.uses} · ${barLabel(p.bars)} · pre 1/${p.pre}`,
        pre: ms(pre),
        decay: ms(total - pre),
        total: ms(total),
      };
    }),
    custom: { pre: ms(customPre), decay: ms(Math.max(customTotal - customPre, 0)), total: ms(customTotal) },
    delays: DPICKS.map((d) => ({ label: d.label, ...ms(bar * d.bar) })),
  };
}

// The figures the detector is judged by, shared by the scorer (bench/score.mjs) and the
// level model's trainer (bench/level_model/train.mjs), so that both count alike, and where
// both find the development corpus unless told (bench/corpus/build.sh puts it there).

import { homedir } from 'node:os';
import { join } from 'node:path';

export const DEFAULT_CORPUS = join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'orlenna-corpus-v6');

const rel = (a, b) => Math.abs(a - b) / b;

// Right at the stated level (Acc1: within 4 %), up to a metrical level (Acc2: also x2, x3,
// x1/2, x1/3) and exactly (within 0.05 BPM).
export function judge(bpm, truth) {
  const acc1 = rel(bpm, truth) <= 0.04;
  return {
    acc1,
    acc2: acc1 || [2, 3, 0.5, 1 / 3].some((k) => rel(bpm, truth * k) <= 0.04),
    exact: Math.abs(bpm - truth) <= 0.05,
  };
}

// Area under the ROC curve: the chance that a right answer (acc1) has a higher confidence
// (conf) than a wrong one, ties counting half.
export function auc(items) {
  const right = items.filter((r) => r.acc1).map((r) => r.conf);
  const wrong = items.filter((r) => !r.acc1).map((r) => r.conf);
  if (!right.length || !wrong.length) return NaN;
  let s = 0;
  for (const a of right) for (const b of wrong) s += a > b ? 1 : a === b ? 0.5 : 0;
  return s / (right.length * wrong.length);
}

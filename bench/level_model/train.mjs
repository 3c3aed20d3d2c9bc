// Trains the detector's level choice and confidence from the development corpus and writes
// the weights beside this script (weights.json) and into the engine (engine/src/level_model.h).
//   node bench/level_model/train.mjs [--corpus DIR] [--dump FILE] [--bin build/level_dump]
//     [--cv [--folds N]] (also styles-held-out accuracy) [--check] (writes nothing)
//     [--hidden N] [--l2 X] [--iterations N] [--conf-folds N]
// The level choice is a softmax over each file's levels (a linear score per level, the
// features of engine/src/metrical_levels.h); the target is the level within 4 % of the
// stated tempo. The confidence is a logistic regression of "the chosen level is right",
// learnt from choices made without each file.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const corpus = resolve(opt('--corpus', join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'orlenna-corpus')));
const pieces = readFileSync(join(corpus, 'manifest.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));

const FEATURES = ['score', 'octave', 'octave_sq', 'density_sq', 'alt', 'offbeat', 'low_offbeat',
  'beat_alt', 'low_alt', 'backbeat', 'bar3', 'bar4', 'loop', 'mid_offbeat', 'mid_backbeat', 'mid_alt',
  'period2', 'period3', 'period4', 'low_period2', 'low_period3', 'low_period4', 'mid_period2', 'mid_period3', 'mid_period4',
  'half_bar3', 'triplets'];
const NF = FEATURES.length;

// The engine's view of every file, measured once and kept beside the corpus; files added
// since are measured on the next run, --remeasure measures everything again.
const dumpPath = resolve(opt('--dump', join(corpus, 'levels.jsonl')));
const dump = new Map();
if (existsSync(dumpPath) && !args.includes('--remeasure')) {
  for (const line of readFileSync(dumpPath, 'utf8').trim().split('\n')) {
    if (!line) continue;
    const d = JSON.parse(line);
    // A measurement by an older level_dump, with other features, is taken again.
    if (d.levels.every((l) => l.f.length === NF && l.steady !== undefined)) dump.set(resolve(d.file), d);
  }
}
const missing = pieces.map((p) => join(corpus, p.file)).filter((f) => !dump.has(f));
if (missing.length) {
  const bin = resolve(opt('--bin', join(repo, 'build/level_dump')));
  const run = spawnSync('nice', ['-n', '10', bin, ...missing], { encoding: 'utf8', maxBuffer: 1 << 28 });
  if (run.status !== 0) throw new Error(run.stderr);
  for (const line of run.stdout.trim().split('\n')) {
    const d = JSON.parse(line);
    dump.set(resolve(d.file), d);
  }
  writeFileSync(dumpPath, [...dump.values()].map((d) => JSON.stringify(d)).join('\n') + '\n');
}


const L2 = Number(opt('--l2', '0.01'));
const rel = (a, b) => Math.abs(a - b) / b;
// The engine's steadiness gate (engine/src/choose_level.h): 0 up to STEADY_NONE, 1 from
// STEADY_FULL, linear between.
const STEADY_NONE = 0.5;
const STEADY_FULL = 0.9;
const steadyGate = (s) => Math.min(1, Math.max(0, (s - STEADY_NONE) / (STEADY_FULL - STEADY_NONE)));

const files = [];
for (const p of pieces) {
  const d = dump.get(join(corpus, p.file));
  if (!d) continue;
  let target = -1;
  d.levels.forEach((l, i) => {
    if (rel(l.bpm, p.bpm) <= 0.04 && (target < 0 || rel(l.bpm, p.bpm) < rel(d.levels[target].bpm, p.bpm))) target = i;
  });
  files.push({ piece: p, d, target });
}

const dot = (w, f) => f.reduce((s, x, k) => s + w[k] * x, 0);
const HIDDEN = Number(opt('--hidden', '5'));
const ITERATIONS = Number(opt('--iterations', '1000'));

// Features are standardised over all levels of all files before they meet the weights.
const allLevels = files.flatMap((f) => f.d.levels);
const centre = [...Array(NF)].map((_, k) => allLevels.reduce((s, l) => s + l.f[k], 0) / allLevels.length);
const scale = [...Array(NF)].map((_, k) => Math.sqrt(allLevels.reduce((s, l) => s + (l.f[k] - centre[k]) ** 2, 0) / allLevels.length) || 1);
for (const f of files) for (const l of f.d.levels) l.x = l.f.map((v, k) => (v - centre[k]) / scale[k]);

// A level's logit: a linear part plus a small hidden layer of tanh units.
function logit(m, x) {
  let z = dot(m.w, x);
  for (let h = 0; h < HIDDEN; h++) z += m.v[h] * Math.tanh(dot(m.u[h], x) + m.c[h]);
  return z;
}

// A fixed pseudo-random start, so that training gives the same weights every time.
function seeded(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296) - 0.5;
}

function trainLevels(set) {
  const rnd = seeded(11);
  const m = { w: new Array(NF).fill(0), v: new Array(HIDDEN).fill(0).map(() => 0.1 * rnd()),
    u: [...Array(HIDDEN)].map(() => [...Array(NF)].map(() => 0.3 * rnd())), c: new Array(HIDDEN).fill(0) };
  const flat = () => [...m.w, ...m.v, ...m.u.flat(), ...m.c];
  const unflat = (p) => {
    let i = 0;
    for (let k = 0; k < NF; k++) m.w[k] = p[i++];
    for (let h = 0; h < HIDDEN; h++) m.v[h] = p[i++];
    for (let h = 0; h < HIDDEN; h++) for (let k = 0; k < NF; k++) m.u[h][k] = p[i++];
    for (let h = 0; h < HIDDEN; h++) m.c[h] = p[i++];
  };
  let p = flat();
  const am = new Array(p.length).fill(0), av = new Array(p.length).fill(0);
  const usable = set.filter((f) => f.target >= 0);
  for (let it = 1; it <= ITERATIONS; it++) {
    unflat(p);
    const g = p.map((x) => 2 * L2 * x);
    for (const { d, target } of usable) {
      const z = d.levels.map((l) => logit(m, l.x));
      const zmax = Math.max(...z);
      const e = z.map((x) => Math.exp(x - zmax));
      const s = e.reduce((a, b) => a + b, 0);
      d.levels.forEach((l, i) => {
        const q = (e[i] / s - (i === target ? 1 : 0)) / usable.length;
        for (let k = 0; k < NF; k++) g[k] += q * l.x[k];
        for (let h = 0; h < HIDDEN; h++) {
          const a = Math.tanh(dot(m.u[h], l.x) + m.c[h]);
          g[NF + h] += q * a;
          const back = q * m.v[h] * (1 - a * a);
          for (let k = 0; k < NF; k++) g[NF + HIDDEN + h * NF + k] += back * l.x[k];
          g[NF + HIDDEN + HIDDEN * NF + h] += back;
        }
      });
    }
    for (let k = 0; k < p.length; k++) {
      am[k] = 0.9 * am[k] + 0.1 * g[k];
      av[k] = 0.999 * av[k] + 0.001 * g[k] * g[k];
      p[k] -= (0.02 * (am[k] / (1 - 0.9 ** it))) / (Math.sqrt(av[k] / (1 - 0.999 ** it)) + 1e-8);
    }
  }
  unflat(p);
  return m;
}

function choose(m, d) {
  const z = d.levels.map((l) => logit(m, l.x));
  let best = 0;
  z.forEach((x, i) => { if (x > z[best]) best = i; });
  const share = 1 / z.reduce((s, x) => s + Math.exp(x - z[best]), 0);
  return { level: d.levels[best], share };
}

// Styles held out (--cv): how well the choice carries over to kinds of music it never saw.
// The styles are dealt into --folds groups (every style its own group by default).
if (args.includes('--cv')) {
  const styles = [...new Set(files.map((f) => f.piece.style))].sort();
  const folds = Number(opt('--folds', String(styles.length)));
  let cvRight = 0;
  const cvByStyle = [];
  for (let k = 0; k < folds; k++) {
    const out = new Set(styles.filter((_, i) => i % folds === k));
    const m = trainLevels(files.filter((f) => !out.has(f.piece.style)));
    for (const s of out) {
      const test = files.filter((f) => f.piece.style === s);
      const right = test.filter((f) => rel(choose(m, f.d).level.bpm, f.piece.bpm) <= 0.04).length;
      cvRight += right;
      cvByStyle.push(`${s} ${right}/${test.length}`);
    }
  }
  console.log(`styles held out: Acc1 ${(100 * cvRight / files.length).toFixed(1)} %: ${cvByStyle.join(', ')}`);
}
const reachable = files.filter((f) => f.target >= 0).length;
console.log(`files with a level within 4 %: ${reachable} of ${files.length}`);

const w = trainLevels(files);
// The confidence learns from choices made without the file itself (files dealt into
// CONF_FOLDS groups, each group's choices by a model trained on the others): on its own
// training files the model is surer than it will ever be on a user's.
const CONF_FOLDS = Number(opt('--conf-folds', '5'));
const heldOut = new Map();
for (let k = 0; k < CONF_FOLDS; k++) {
  const m = trainLevels(files.filter((_, i) => i % CONF_FOLDS !== k));
  files.forEach((f, i) => { if (i % CONF_FOLDS === k) heldOut.set(f, choose(m, f.d)); });
}
let right = 0;
const conf = [];
for (const f of files) {
  right += rel(choose(w, f.d).level.bpm, f.piece.bpm) <= 0.04;
  const { level, share } = heldOut.get(f);
  const ok = rel(level.bpm, f.piece.bpm) <= 0.04;
  const p = Math.min(Math.max(share, 1e-6), 1 - 1e-6);
  const agrees = rel(f.d.strongest, level.bpm) < 0.02 ? 1 : 0;
  conf.push({ x: [1, Math.log(p / (1 - p)), Math.log(Math.max(level.raw / f.d.mean, 1e-3)), level.f[FEATURES.indexOf('loop')], agrees],
    steady: steadyGate(level.steady), y: ok ? 1 : 0 });
}
console.log(`training Acc1 ${(100 * right / files.length).toFixed(1)} %`);
console.log('linear weights:', FEATURES.map((n, k) => `${n} ${w.w[k].toFixed(3)}`).join(', '));

// Logistic regression of rightness.
const NC = 5;
const c = [0, 1, 0, 0, 0];
for (let it = 0; it < 5000; it++) {
  const g = c.map((x) => 2 * 0.01 * x);
  for (const { x, y } of conf) {
    const p = 1 / (1 + Math.exp(-dot(c, x)));
    for (let k = 0; k < NC; k++) g[k] += ((p - y) * x[k]) / conf.length;
  }
  for (let k = 0; k < NC; k++) c[k] -= 0.5 * g[k];
}
// The page calls 0.7 or more sure: shift the bias so that answers there are right at least
// 19 times in 20 on the corpus, with as many answers there as that allows (a shift of the
// bias keeps the ranking by the regression; the gate reorders only where it bites).
const finalConf = (b) => conf.map(({ x, steady, y }) => ({ v: steady / (1 + Math.exp(-(dot(c, x) + b))), y }));
let shift = -10;
let most = -1;
for (let b = -10; b <= 10; b += 0.005) {
  const sure = finalConf(b).filter(({ v }) => v >= 0.7);
  const good = sure.filter(({ y }) => y).length;
  if (sure.length && good / sure.length >= 0.95 && sure.length > most) {
    most = sure.length;
    shift = b;
  }
}
c[0] += shift;
console.log('confidence weights:', c.map((x) => x.toFixed(3)).join(', '));

if (args.includes('--check')) process.exit(0);
const fmt = (x) => (Object.is(x, -0) ? 0 : x).toPrecision(6);
writeFileSync(join(here, 'weights.json'), `${JSON.stringify({ features: FEATURES, centre, scale, level: w, confidence: c }, null, 1)}\n`);
writeFileSync(join(repo, 'engine/src/level_model.h'), `// The weights of the level choice and of the confidence. Written by
// bench/level_model/train.mjs from the development corpus (bench/corpus/build.sh); edit
// the script and run it again rather than the numbers.
#pragma once

#include "metrical_levels.h"

#include <array>

namespace orlenna {

// Standardisation of each LevelFeature: (feature - centre) / scale.
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_CENTRE = {
    ${centre.map(fmt).join(', ')},
};
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_SCALE = {
    ${scale.map(fmt).join(', ')},
};
// A level's logit: LINEAR . x + sum over h of OUT[h] x tanh(HIDDEN[h] . x + BIAS[h]).
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_LINEAR = {
    ${w.w.map(fmt).join(', ')},
};
inline constexpr int LEVEL_UNITS = ${HIDDEN};
inline constexpr std::array<std::array<double, LEVEL_FEATURES>, LEVEL_UNITS> LEVEL_HIDDEN = {{
${w.u.map((row) => `    {${row.map(fmt).join(', ')}},`).join('\n')}
}};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_BIAS = {${w.c.map(fmt).join(', ')}};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_OUT = {${w.v.map(fmt).join(', ')}};

// Confidence = logistic(bias + margin x ln(p / (1 - p)) + sharpness x ln(raw / mean)
//                       + loop x [snapped] + strongest x [the strongest grid]), p the chosen
// level's share; times the steadiness gate (choose_level.h), which this script does not set.
inline constexpr double CONFIDENCE_BIAS = ${fmt(c[0])};
inline constexpr double CONFIDENCE_MARGIN = ${fmt(c[1])};
inline constexpr double CONFIDENCE_SHARPNESS = ${fmt(c[2])};
inline constexpr double CONFIDENCE_LOOP = ${fmt(c[3])};
inline constexpr double CONFIDENCE_STRONGEST = ${fmt(c[4])};

}  // namespace orlenna
`);
console.log('wrote bench/level_model/weights.json and engine/src/level_model.h');

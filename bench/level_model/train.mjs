// Trains the detector's level choice and confidence from the development corpus and writes
// them into the engine (engine/src/level_model.h), which records this command, the corpus
// recipe and a hash of the training data. Every setting is chosen on held-out figures:
//   node bench/level_model/train.mjs [--corpus DIR] [--bin build/level_dump]
//     [--cv] (held-out figures: whole groove families out, then whole sound sources out;
//     with --verbose, by fold, by family and by stated tempo)
//     [--check] (writes nothing) [--hidden N] [--l2 X] [--iterations N] [--drop a,b,...]
//     [--precision P] [--bound Z] [--inner families|both] [--cv-only families|sources]
//     [--remeasure] [--measure] (measures the files and stops)
//     [--rows FILE] (every held-out answer as a JSON line: which pieces a change moves)
// The level choice is a softmax over each file's levels (a linear score plus a few tanh
// units on the features of engine/src/metrical_levels.h, whose names come from the engine
// itself); the target is the level within 4 % of the stated tempo. The confidence is a
// logistic regression of "the answer is right" on the engine's confidence inputs
// (engine/src/confidence.h), learnt from choices made by models that never saw the file's
// groove family, nor (--inner both) its sound source; its bias is then set so that answers
// at 0.7 or more are right at least --precision of the time on those choices, counted by
// the lower end of a Wilson interval of --bound standard errors: the held-out choices are
// few, and a point estimate just above the mark is below it half the time on new music.
import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { DEFAULT_CORPUS, auc, judge } from '../tempo_figures.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const corpus = resolve(opt('--corpus', DEFAULT_CORPUS));
const bin = resolve(opt('--bin', join(repo, 'build/level_dump')));
const HIDDEN = Number(opt('--hidden', '3'));
const L2 = Number(opt('--l2', '0.01'));
const ITERATIONS = Number(opt('--iterations', '400'));
const PRECISION = Number(opt('--precision', '0.9625'));
const BOUND = Number(opt('--bound', '0'));
const INNER = opt('--inner', 'families');
const DROP = (opt('--drop', '') || '').split(',').filter(Boolean);
const SURE = 0.7;
const rel = (a, b) => Math.abs(a - b) / b;

const pieces = readFileSync(join(corpus, 'manifest.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));

// The engine's feature names, and its view of every file, measured once and kept beside the
// corpus as long as level_dump measures a few generated grooves as it did then (a change to
// the measurement changes those, and every file is measured again).
const FEATURES = JSON.parse(spawnSync(bin, ['--features'], { encoding: 'utf8' }).stdout);
const binHash = createHash('sha256').update(spawnSync(bin, ['--fingerprint'], { encoding: 'utf8', maxBuffer: 1 << 24 }).stdout)
  .digest('hex').slice(0, 16);
const dumpPath = join(corpus, 'levels.jsonl');
const dump = new Map();
if (existsSync(dumpPath) && !args.includes('--remeasure')) {
  const [head, ...lines] = readFileSync(dumpPath, 'utf8').trim().split('\n');
  if (JSON.parse(head).bin === binHash) {
    for (const line of lines) {
      const d = JSON.parse(line);
      dump.set(d.file, d);
    }
  }
}
const missing = pieces.map((p) => join(corpus, p.file)).filter((f) => !dump.has(f));
if (missing.length) {
  console.error(`measuring ${missing.length} files with ${relative(repo, bin)}`);
  // Two processes at low priority: the machine is shared.
  const halves = [missing.filter((_, i) => i % 2 === 0), missing.filter((_, i) => i % 2 === 1)].filter((h) => h.length);
  const outputs = await Promise.all(halves.map((files) => new Promise((done, fail) => {
    const child = spawn('nice', ['-n', '10', bin, ...files]);
    let out = '';
    child.stdout.on('data', (b) => { out += b; });
    child.stderr.on('data', (b) => process.stderr.write(b));
    child.on('close', (code) => (code === 0 ? done(out) : fail(new Error(`level_dump exited ${code}`))));
  })));
  for (const line of outputs.join('').trim().split('\n')) {
    const d = JSON.parse(line);
    dump.set(d.file, d);
  }
  writeFileSync(dumpPath, [JSON.stringify({ bin: binHash }), ...[...dump.values()].map((d) => JSON.stringify(d))].join('\n') + '\n');
}

if (args.includes('--measure')) process.exit(0);

// --- the data -----------------------------------------------------------------------------
const keep = FEATURES.map((n, k) => (DROP.includes(n) ? -1 : k)).filter((k) => k >= 0);
const NF = keep.length;
const files = [];
for (const p of pieces) {
  const d = dump.get(join(corpus, p.file));
  if (!d) continue;
  let target = -1;
  d.levels.forEach((l, i) => {
    if (rel(l.bpm, p.bpm) <= 0.04 && (target < 0 || rel(l.bpm, p.bpm) < rel(d.levels[target].bpm, p.bpm))) target = i;
  });
  files.push({ piece: p, levels: d.levels, target });
}
const allLevels = files.flatMap((f) => f.levels);
const centre = keep.map((k) => allLevels.reduce((s, l) => s + l.f[k], 0) / allLevels.length);
const scale = keep.map((k, j) => Math.sqrt(allLevels.reduce((s, l) => s + (l.f[k] - centre[j]) ** 2, 0) / allLevels.length) || 1);
for (const f of files) {
  f.x = new Float64Array(f.levels.length * NF);
  f.levels.forEach((l, i) => keep.forEach((k, j) => { f.x[i * NF + j] = (l.f[k] - centre[j]) / scale[j]; }));
}
// What the model was trained on, in a stable order: the hash the header records.
const dataHash = createHash('sha256')
  .update(JSON.stringify(files.map((f) => [f.piece.name, f.piece.bpm, f.levels])))
  .digest('hex').slice(0, 16);

// --- the level model ------------------------------------------------------------------------
// Parameters in one array: linear weights (NF), then per hidden unit its output weight, its
// NF input weights and its bias.
const unitSize = NF + 2;
const nParams = NF + HIDDEN * unitSize;

function logits(p, f, z, act) {
  const n = f.levels.length;
  for (let i = 0; i < n; i++) {
    const o = i * NF;
    let s = 0;
    for (let k = 0; k < NF; k++) s += p[k] * f.x[o + k];
    for (let h = 0; h < HIDDEN; h++) {
      const u = NF + h * unitSize;
      let a = p[u + 1 + NF];
      for (let k = 0; k < NF; k++) a += p[u + 1 + k] * f.x[o + k];
      const t = Math.tanh(a);
      if (act) act[i * HIDDEN + h] = t;
      s += p[u] * t;
    }
    z[i] = s;
  }
}

// A fixed pseudo-random start, so that training gives the same weights every time.
function seeded(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296) - 0.5;
}

function train(set) {
  const rnd = seeded(11);
  const p = new Float64Array(nParams);
  for (let h = 0; h < HIDDEN; h++) {
    const u = NF + h * unitSize;
    p[u] = 0.1 * rnd();
    for (let k = 0; k < NF; k++) p[u + 1 + k] = 0.3 * rnd();
  }
  const usable = set.filter((f) => f.target >= 0);
  const g = new Float64Array(nParams), m = new Float64Array(nParams), v = new Float64Array(nParams);
  const most = Math.max(...set.map((f) => f.levels.length));
  const z = new Float64Array(most), act = new Float64Array(most * Math.max(1, HIDDEN));
  for (let it = 1; it <= ITERATIONS; it++) {
    for (let k = 0; k < nParams; k++) g[k] = 2 * L2 * p[k];
    for (const f of usable) {
      const n = f.levels.length;
      logits(p, f, z, act);
      let zmax = -Infinity;
      for (let i = 0; i < n; i++) zmax = Math.max(zmax, z[i]);
      let sum = 0;
      for (let i = 0; i < n; i++) sum += Math.exp(z[i] - zmax);
      for (let i = 0; i < n; i++) {
        const q = (Math.exp(z[i] - zmax) / sum - (i === f.target ? 1 : 0)) / usable.length;
        const o = i * NF;
        for (let k = 0; k < NF; k++) g[k] += q * f.x[o + k];
        for (let h = 0; h < HIDDEN; h++) {
          const u = NF + h * unitSize;
          const a = act[i * HIDDEN + h];
          g[u] += q * a;
          const back = q * p[u] * (1 - a * a);
          for (let k = 0; k < NF; k++) g[u + 1 + k] += back * f.x[o + k];
          g[u + 1 + NF] += back;
        }
      }
    }
    for (let k = 0; k < nParams; k++) {
      m[k] = 0.9 * m[k] + 0.1 * g[k];
      v[k] = 0.999 * v[k] + 0.001 * g[k] * g[k];
      p[k] -= (0.03 * (m[k] / (1 - 0.9 ** it))) / (Math.sqrt(v[k] / (1 - 0.999 ** it)) + 1e-8);
    }
  }
  return p;
}

// The level the model chooses and its share, as the engine computes them.
function choose(p, f) {
  const z = new Float64Array(f.levels.length);
  logits(p, f, z, null);
  let best = 0;
  for (let i = 1; i < z.length; i++) if (z[i] > z[best]) best = i;
  let total = 0;
  for (let i = 0; i < z.length; i++) total += Math.exp(z[i] - z[best]);
  return { level: f.levels[best], share: 1 / total };
}

// --- the confidence -------------------------------------------------------------------------
// The engine's regression terms (confidence.h: confidenceTerms), and its steadiness and beats
// gates, whose bounds the engine gives.
const GATES = JSON.parse(spawnSync(bin, ['--gates'], { encoding: 'utf8' }).stdout);
const ramp = (x, [none, full]) => Math.min(1, Math.max(0, (x - none) / (full - none)));
const gate = (level) => ramp(level.steadiness, GATES.steadiness) * ramp(level.beats, GATES.beats);
const [ACCENT_GRID, KICK_GRID, OCTAVE, SCORE, DENSITY] = ['accent_grid', 'kick_grid', 'octave', 'score', 'density']
  .map((n) => FEATURES.indexOf(n));
// --try-terms a,b: level features tried as further terms (held-out figures only; the engine
// computes the terms above, so nothing is written then).
const TRY = (opt('--try-terms', '') || '').split(',').filter(Boolean).map((n) => {
  if (!FEATURES.includes(n)) throw new Error(`--try-terms: no level feature named ${n}`);
  return FEATURES.indexOf(n);
});
function terms({ level, share }) {
  const p = Math.min(Math.max(share, 1e-6), 1 - 1e-6);
  return [1, Math.log(p / (1 - p)), level.sharpness, level.snapped ? 1 : 0, level.strongest ? 1 : 0,
    level.f[ACCENT_GRID], level.f[KICK_GRID], Math.abs(level.f[OCTAVE]), level.steadiness, level.f[SCORE], level.f[DENSITY],
    ...TRY.map((k) => level.f[k])];
}
const isRight = (f, level) => judge(level.answer, f.piece.bpm).acc1;
const sigmoid = (x) => 1 / (1 + Math.exp(-x));
const confidenceOf = (c, choice) => sigmoid(terms(choice).reduce((s, x, k) => s + c[k] * x, 0)) * gate(choice.level);

function fitConfidence(rows) {
  const xs = rows.map((r) => terms(r));
  // From the share's logit alone (term 1) to begin with.
  const c = xs[0].map((_, k) => (k === 1 ? 1 : 0));
  for (let it = 0; it < 3000; it++) {
    const g = c.map((x) => 2 * 0.01 * x);
    rows.forEach((r, i) => {
      const e = sigmoid(xs[i].reduce((s, x, k) => s + c[k] * x, 0)) - r.y;
      for (let k = 0; k < c.length; k++) g[k] += (e * xs[i][k]) / rows.length;
    });
    for (let k = 0; k < c.length; k++) c[k] -= 0.5 * g[k];
  }
  // Shift the bias so that answers at SURE or more are right at least PRECISION of the time
  // (the Wilson interval's lower end), with as many answers there as that allows.
  let shift = -10, most = -1;
  for (let b = -10; b <= 10; b += 0.01) {
    const cb = [c[0] + b, ...c.slice(1)];
    const sure = rows.filter((r) => confidenceOf(cb, r) >= SURE);
    const good = sure.filter((r) => r.y).length;
    if (sure.length && wilsonLow(good, sure.length, BOUND) >= PRECISION && sure.length > most) {
      most = sure.length;
      shift = b;
    }
  }
  c[0] += shift;
  return c;
}

// The lower end of the Wilson score interval of `good` out of `n`, `z` standard errors wide.
function wilsonLow(good, n, z) {
  const p = good / n;
  const spread = z * Math.sqrt((p * (1 - p)) / n + (z * z) / (4 * n * n));
  return (p + (z * z) / (2 * n) - spread) / (1 + (z * z) / n);
}

// Groove families dealt into groups, so that held-out choices come from models that never
// heard the family.
const familyOf = (f) => f.piece.family;
const FAMILIES = [...new Set(files.map(familyOf))].sort();
function familyFolds(set, k) {
  const fams = [...new Set(set.map(familyOf))].sort();
  return [...Array(k)].map((_, j) => new Set(fams.filter((_, i) => i % k === j)));
}

// Choices made within `set` by models that never saw the chosen file's group.
function heldOutChoices(set, groups, member) {
  const rows = [];
  for (const g of groups) {
    const out = set.filter((f) => member(f, g));
    if (!out.length || out.length === set.length) continue;
    const q = train(set.filter((f) => !member(f, g)));
    for (const f of out) {
      const ch = choose(q, f);
      rows.push({ ...ch, y: isRight(f, ch.level) ? 1 : 0 });
    }
  }
  return rows;
}

// The level model trained on `set`, and a confidence fitted on choices made within `set` by
// models that never saw the chosen file's family and, with --inner both, also on choices by
// models that never heard its renderer or its instrument set (a file counts once for each).
function fitAll(set, innerFolds = 3) {
  const p = train(set);
  const rows = heldOutChoices(set, familyFolds(set, innerFolds), (f, g) => g.has(familyOf(f)));
  if (INNER === 'both') rows.push(...heldOutChoices(set, SOURCE_GROUPS.filter((g) => g !== 'set:own'), inGroup));
  return { p, c: fitConfidence(rows) };
}

// --- the figures ----------------------------------------------------------------------------
function answerOf(model, f) {
  const ch = choose(model.p, f);
  return { ...judge(ch.level.answer, f.piece.bpm), conf: confidenceOf(model.c, ch), answer: ch.level.answer,
    truth: f.piece.bpm, sway: Boolean(f.piece.sway), piece: f.piece };
}
const pct = (n, d) => (d ? `${((100 * n) / d).toFixed(1)} %` : '-');
function summary(rows) {
  const n = rows.length;
  const c = (fn) => rows.filter(fn).length;
  const sure = rows.filter((r) => r.conf >= SURE);
  return `Acc1 ${pct(c((r) => r.acc1), n)}, Acc2 ${pct(c((r) => r.acc2), n)}, exact ${pct(c((r) => r.exact), n)}, ` +
    `>= ${SURE}: ${sure.length} right ${pct(sure.filter((r) => r.acc1).length, sure.length)}, AUC ${auc(rows).toFixed(3)}`;
}

// Sound sources held out: each renderer and each instrument set in turn (a piece belongs to
// one of each; TiMidity++'s configuration for FluidR3 is the same set as fluidsynth's).
const setOf = (f) => f.piece.instruments.toLowerCase().replace(/\.(sf2|sf3|cfg)$/, '').replace(/_gm$/, '');
const SOURCE_GROUPS = [...new Set(files.flatMap((f) => [`renderer:${f.piece.renderer}`, `set:${setOf(f)}`]))].sort();
const inGroup = (f, g) => g === `renderer:${f.piece.renderer}` || g === `set:${setOf(f)}`;

// Held-out answers by stated tempo, 20 BPM a band: how far the tempo prior pulls slow pieces
// up to their double and fast ones down to their half.
function byStatedTempo(rows) {
  const bands = new Map();
  for (const r of rows) {
    const band = 20 * Math.floor(r.truth / 20);
    const b = bands.get(band) || { n: 0, right: 0, double: 0, half: 0 };
    b.n++;
    if (r.acc1) b.right++;
    else if (rel(r.answer, 2 * r.truth) <= 0.04) b.double++;
    else if (rel(r.answer, r.truth / 2) <= 0.04) b.half++;
    bands.set(band, b);
  }
  return [...bands].sort(([a], [b]) => a - b).map(([band, b]) =>
    `  ${`${band}-${band + 19} BPM`.padEnd(12)} ${String(b.n).padStart(4)}  Acc1 ${pct(b.right, b.n)}, at double ${b.double}, at half ${b.half}`);
}

// Held-out answers on the pieces whose band sways around its tempo and on the others.
function bySway(rows) {
  const swaying = rows.filter((r) => r.sway);
  return [`  swaying     ${String(swaying.length).padStart(4)}  ${summary(swaying)}`,
    `  steady      ${String(rows.length - swaying.length).padStart(4)}  ${summary(rows.filter((r) => !r.sway))}`];
}

// How the misses among `rows` relate to the stated tempo: a family missed at one ratio is a
// convention the other families do not share; misses at every ratio are a lack of evidence.
const RATIOS = [['double', 2], ['half', 1 / 2], ['3/2', 3 / 2], ['2/3', 2 / 3], ['4/3', 4 / 3], ['3/4', 3 / 4]];
function missKinds(rows) {
  const kinds = new Map();
  for (const r of rows.filter((x) => !x.acc1)) {
    const kind = RATIOS.find(([, k]) => rel(r.answer, k * r.truth) <= 0.04)?.[0] ?? 'other';
    kinds.set(kind, (kinds.get(kind) || 0) + 1);
  }
  return kinds.size ? `  (${[...kinds].map(([k, n]) => `${n} at ${k}`).join(', ')})` : '';
}

function crossValidate(name, groups, member, coverage) {
  const rows = [];
  const lines = [];
  for (const g of groups) {
    const test = files.filter((f) => member(f, g));
    if (!test.length) continue;
    const model = fitAll(files.filter((f) => !member(f, g)));
    const r = test.map((f) => answerOf(model, f));
    rows.push(...r);
    const label = g instanceof Set ? [...g].join(' ') : g;
    lines.push(`  ${String(label).padEnd(28)} ${String(test.length).padStart(4)}  ${summary(r)}`);
    if (g instanceof Set) {
      for (const fam of g) {
        const mine = r.filter((_, i) => familyOf(test[i]) === fam);
        lines.push(`      ${fam.padEnd(12)} ${mine.filter((x) => x.acc1).length}/${mine.length}${missKinds(mine)}`);
      }
    }
  }
  console.log(`\n${name} held out (${files.length} pieces, ${coverage}):\n  ${summary(rows)}`);
  heldOutRows.push(...rows.map((r) => ({ heldOut: name, ...rowOf(r) })));
  if (args.includes('--verbose')) console.log([...lines, ...byStatedTempo(rows), ...bySway(rows)].join('\n'));
}

console.log(`${files.length} pieces, ${files.filter((f) => f.target >= 0).length} with a level within 4 %; ` +
  `${NF} features${DROP.length ? ` (without ${DROP.join(', ')})` : ''}, ${HIDDEN} hidden units, l2 ${L2}`);
// --cv-only asks for held-out figures too, so it never writes the header by itself.
const CV = args.includes('--cv') || args.includes('--cv-only');
// One held-out answer as --rows writes it.
const heldOutRows = [];
const rowOf = (r) => ({ name: r.piece.name, family: r.piece.family, renderer: r.piece.renderer, sway: r.sway,
  loop: Boolean(r.piece.loop), stated: r.truth, answer: r.answer, conf: r.conf, acc1: r.acc1, exact: r.exact });
if (CV) {
  const only = opt('--cv-only', '');
  // Families dealt into 9 groups (about 5 families each), every group held out in turn.
  if (only !== 'sources') {
    crossValidate('groove families', familyFolds(files, 9), (f, g) => g.has(familyOf(f)), 'every piece held out once');
  }
  // Our own instrument set is our own renderer: it is held out once, with the renderers.
  if (only !== 'families') {
    crossValidate('sound sources: renderers', SOURCE_GROUPS.filter((g) => g.startsWith('renderer:')), inGroup,
      'every piece held out once');
    crossValidate('sound sources: General MIDI sets', SOURCE_GROUPS.filter((g) => g.startsWith('set:') && g !== 'set:own'),
      inGroup, 'every piece rendered from a set held out once');
  }
}

if (CV && opt('--rows')) writeFileSync(opt('--rows'), heldOutRows.map((r) => JSON.stringify(r)).join('\n') + '\n');

const model = fitAll(files, 5);
console.log(`\nin-sample: ${summary(files.map((f) => answerOf(model, f)))}`);
if (args.includes('--check') || CV || TRY.length) process.exit(0);

// --- the engine's header --------------------------------------------------------------------
const num = (x) => (Object.is(x, -0) ? 0 : x).toPrecision(17);
const list = (xs) => xs.map(num).join(', ');
const names = keep.map((k) => FEATURES[k]);
const recipe = [...new Set(pieces.map((p) => p.recipe))].join(',');
const command = ['node', 'bench/level_model/train.mjs', ...args.filter((a, i) => !(args[i - 1] === '--corpus' || a === '--corpus'))].join(' ');
const units = [...Array(HIDDEN)].map((_, h) => NF + h * unitSize);
// A dropped feature stays in the engine's list with no weight, so the model reads every one.
const full = (values, fill) => FEATURES.map((_, k) => (keep.includes(k) ? values[keep.indexOf(k)] : fill));
writeFileSync(join(repo, 'engine/src/level_model.h'), `// The weights of the level choice and of the confidence, generated by
//   ${command}
// from the development corpus of recipe ${recipe} (bench/corpus/build.sh), ${files.length} pieces; training
// data sha256 ${dataHash}. Run the command again rather than editing the numbers.
#pragma once

#include "confidence.h"
#include "metrical_levels.h"

#include <array>
#include <string_view>

namespace orlenna {

inline constexpr char LEVEL_MODEL_RECIPE[] = "${recipe}";
inline constexpr char LEVEL_MODEL_DATA_HASH[] = "${dataHash}";

// The features the model was trained on, as the engine named them then.
inline constexpr int LEVEL_MODEL_FEATURES = ${FEATURES.length};
inline constexpr std::array<std::string_view, LEVEL_MODEL_FEATURES> LEVEL_MODEL_FEATURE_NAMES = {
    ${FEATURES.map((n) => `"${n}"`).join(', ')}};

// Standardisation of each feature: (feature - centre) / scale.
inline constexpr std::array<double, LEVEL_MODEL_FEATURES> LEVEL_CENTRE = {
    ${list(full(centre, 0))}};
inline constexpr std::array<double, LEVEL_MODEL_FEATURES> LEVEL_SCALE = {
    ${list(full(scale, 1))}};
// A level's logit: LINEAR . x + sum over h of OUT[h] x tanh(HIDDEN[h] . x + BIAS[h]).
inline constexpr std::array<double, LEVEL_MODEL_FEATURES> LEVEL_LINEAR = {
    ${list(full([...model.p.slice(0, NF)], 0))}};
inline constexpr int LEVEL_UNITS = ${HIDDEN};
inline constexpr std::array<std::array<double, LEVEL_MODEL_FEATURES>, LEVEL_UNITS> LEVEL_HIDDEN = {{
${units.map((u) => `    {${list(full([...model.p.slice(u + 1, u + 1 + NF)], 0))}},`).join('\n')}
}};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_BIAS = {${list(units.map((u) => model.p[u + 1 + NF]))}};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_OUT = {${list(units.map((u) => model.p[u]))}};

// The confidence regression's weights on confidenceTerms (confidence.h), as many as the
// trainer gave it then.
inline constexpr int LEVEL_MODEL_CONFIDENCE_TERMS = ${model.c.length};
inline constexpr std::array<double, CONFIDENCE_TERMS> CONFIDENCE_WEIGHTS = {${list(model.c)}};

}  // namespace orlenna
`);
console.log('wrote engine/src/level_model.h');

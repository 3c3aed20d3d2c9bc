// Scores orlenna-bpm on the development corpus (bench/corpus/build.sh): accuracy at the stated
// level (Acc1, within 4 %), up to a metrical level (Acc2: also x2, x3, x1/2, x1/3), exact
// (within 0.05 BPM), per groove family, sound source, renderer, instrument set and file
// format; the level errors; whether the confidence ranks
// right answers above wrong ones (ROC AUC) and how often each confidence band is right; and
// the CLI's CPU seconds per minute of audio.
//   node bench/score.mjs [--corpus DIR] [--bin build/orlenna-bpm] [--save FILE] [--load FILE]
//     [--jobs N] [--range LO-HI]
// --save keeps the answers so that --load can score them again without analysing.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { DEFAULT_CORPUS, auc, judge } from './tempo_figures.mjs';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const corpus = resolve(opt('--corpus', DEFAULT_CORPUS));
const bin = resolve(opt('--bin', 'build/orlenna-bpm'));
const jobs = opt('--jobs', '2');
const range = opt('--range', null);

const manifestPath = join(corpus, 'manifest.jsonl');
if (!existsSync(manifestPath)) {
  console.error(`no corpus at ${corpus}: run bench/corpus/build.sh first`);
  process.exit(2);
}
const pieces = readFileSync(manifestPath, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
const audioMinutes = pieces.reduce((s, p) => s + (p.seconds ?? 0), 0) / 60;

let answers;
let cpu = null;
if (opt('--load', null)) {
  ({ answers, cpu } = JSON.parse(readFileSync(opt('--load'), 'utf8')));
} else {
  const files = pieces.map((p) => join(corpus, p.file));
  const extra = range ? ['--range', range] : [];
  const run = spawnSync('/usr/bin/time', ['-f', '%U %S', bin, '--json', '-j', jobs, ...extra, ...files], {
    encoding: 'utf8',
    maxBuffer: 1 << 28,
  });
  if (run.error) throw run.error;
  const [user, sys] = run.stderr.trim().split('\n').pop().split(' ').map(Number);
  cpu = user + sys;
  answers = {};
  for (const line of run.stdout.trim().split('\n')) {
    if (!line) continue;
    const r = JSON.parse(line);
    answers[resolve(r.file)] = r;
  }
  const failed = run.stderr.trim().split('\n').filter((l) => l.startsWith('orlenna-bpm:'));
  for (const l of failed) console.error(l);
  if (opt('--save', null)) writeFileSync(opt('--save'), JSON.stringify({ answers, cpu }));
}

const rel = (a, b) => Math.abs(a - b) / b;
const LEVEL_ERRORS = [
  ['1/2', 0.5], ['2', 2], ['2/3', 2 / 3], ['3/2', 1.5], ['3/4', 0.75], ['4/3', 4 / 3], ['1/3', 1 / 3], ['3', 3],
];

const rows = [];
for (const p of pieces) {
  const r = answers[join(corpus, p.file)];
  const est = r ? r.bpm : NaN;
  const { acc1, acc2, exact } = r ? judge(est, p.bpm) : { acc1: false, acc2: false, exact: false };
  let level = acc1 ? '1' : 'other';
  if (r && !acc1) for (const [name, k] of LEVEL_ERRORS) if (rel(est, p.bpm * k) <= 0.04) { level = name; break; }
  rows.push({ ...p, est, acc1, acc2, exact, level, conf: r ? r.confidence : 0, snapped: r?.snapped ?? null });
}

const pct = (n, d) => (d ? ((100 * n) / d).toFixed(1).padStart(5) : '    -');
function table(title, keyOf) {
  const groups = new Map();
  for (const r of rows) {
    const k = keyOf(r);
    if (!groups.has(k)) groups.set(k, []);
    groups.get(k).push(r);
  }
  console.log(`\n${title.padEnd(14)}    n   Acc1   Acc2  exact`);
  for (const [k, g] of [...groups].sort((a, b) => String(a[0]).localeCompare(String(b[0])))) {
    const c = (f) => g.filter(f).length;
    console.log(`${String(k).padEnd(14)} ${String(g.length).padStart(4)} ${pct(c((r) => r.acc1), g.length)}  ${pct(c((r) => r.acc2), g.length)}  ${pct(c((r) => r.exact), g.length)}`);
  }
}

const n = rows.length;
const count = (f) => rows.filter(f).length;
console.log(`corpus ${corpus}: ${n} pieces, ${(audioMinutes / 60).toFixed(2)} h${range ? `, range ${range}` : ''}`);
console.log(`Acc1 ${pct(count((r) => r.acc1), n)} %   Acc2 ${pct(count((r) => r.acc2), n)} %   exact ${pct(count((r) => r.exact), n)} %`);
const loops = rows.filter((r) => r.loop);
console.log(`whole loops exact: ${loops.filter((r) => r.exact).length} of ${loops.length}`);
table('family', (r) => r.family);
table('source', (r) => r.source);
table('renderer', (r) => r.renderer);
table('instruments', (r) => r.instruments);
table('format', (r) => r.chain?.format);

console.log('\nlevel errors (answer / truth):');
const levels = new Map();
for (const r of rows) if (!r.acc1) levels.set(r.level, (levels.get(r.level) ?? 0) + 1);
for (const [name] of [...LEVEL_ERRORS, ['other']]) console.log(`  ${name.padEnd(6)} ${levels.get(name) ?? 0}`);

console.log(`\nconfidence ROC AUC (right vs wrong at Acc1): ${auc(rows).toFixed(3)}`);
for (const [name, lo, hi] of [['>= 0.7', 0.7, Infinity], ['0.45-0.7', 0.45, 0.7], ['< 0.45', -Infinity, 0.45]]) {
  const band = rows.filter((r) => r.conf >= lo && r.conf < hi);
  console.log(`  ${name.padEnd(9)} ${String(band.length).padStart(4)} answers, ${pct(band.filter((r) => r.acc1).length, band.length)} % right`);
}
if (cpu !== null) console.log(`\nCPU ${cpu.toFixed(1)} s for ${audioMinutes.toFixed(1)} audio minutes: ${(cpu / audioMinutes).toFixed(3)} s per audio minute`);

if (args.includes('--wrong')) {
  console.log('\nwrong at Acc1:');
  for (const r of rows.filter((x) => !x.acc1)) {
    console.log(`  ${r.name.padEnd(34)} truth ${r.bpm.toFixed(2).padStart(7)} got ${r.est.toFixed(2).padStart(7)} (${r.level}) conf ${r.conf.toFixed(2)}`);
  }
}

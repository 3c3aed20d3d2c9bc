// The page hands the engine its decoded channels as they are, and the engine (engine.wasm
// behind the worker script) mixes them to mono and draws the overview. Its answer must be the
// one for the mix written plainly in JavaScript, bit for bit: the same result or the same
// refusal, and the same overview peaks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadEngine } from '../../app/worker/load-worker.mjs';
import { clickTrack } from '../fixtures/wav.mjs';
import { monoMix, peakEnvelope, PEAK_COLUMNS } from '../fixtures/mono-mix.mjs';

const engine = loadEngine(process.env.ORLENNA_ENGINE_WASM);
const LARGEST = 3.4028234663852886e38;

const decoded = (channels) => ({
  numberOfChannels: channels.length,
  length: channels[0].length,
  getChannelData: (c) => channels[c],
});

// A click track whose channels differ (each its own gain and sign, so the order of the sums
// matters), with `edits` [frame, [value per channel]] written over it.
function track({ channels, seconds = 6, sampleRate = 44100, bpm = 123, edits = [] }) {
  const [mono] = clickTrack({ bpm, seconds, sampleRate });
  const planes = Array.from({ length: channels }, (_, c) => mono.map((v) => v * (c % 2 ? -0.7 : 1) / (c + 1)));
  for (const [frame, values] of edits) values.forEach((v, c) => { planes[c][frame] = v; });
  return planes;
}

// Both ways through the worker script: the channels, and the oracle's mono mix.
function bothWays(planes, sampleRate) {
  const duration = planes[0].length / sampleRate;
  const reference = monoMix(decoded(planes));
  const expected = engine.analyze({ samples: reference.slice(), sampleRate, duration });
  const got = engine.analyze({ channels: planes.map((p) => p.slice()), sampleRate, duration, overview: true });
  return { reference, expected, got };
}

const loud = [
  [1000, [LARGEST, LARGEST, LARGEST, -LARGEST]], // overflows in floats, not in doubles
  [50000, [3e38, 3e38, -1e38, 2e38]],
  [70000, [-LARGEST, -3e38, 0, 0]],
  [130000, [LARGEST, -LARGEST, LARGEST, 0]],     // overflows after the first sum, then comes back
];
const cases = [
  { name: 'mono', channels: 1 },
  { name: 'mono with negative zeros', channels: 1, edits: [[10, [-0]], [66000, [-0]]] },
  { name: 'stereo', channels: 2 },
  { name: 'stereo at 48 kHz, a length that is no whole number of pieces', channels: 2, sampleRate: 48000, seconds: 5.123 },
  { name: 'stereo at 22.05 kHz', channels: 2, sampleRate: 22050 },
  { name: 'stereo near the largest float', channels: 2, edits: loud.map(([f, v]) => [f, v.slice(0, 2)]) },
  { name: 'three channels, rounded after each sum', channels: 3, edits: [[2000, [1, 2 ** -30, -1]]] },
  { name: 'four channels near the largest float', channels: 4, edits: loud },
  { name: 'six channels', channels: 6 },
  { name: 'eight channels', channels: 8, seconds: 3 },
];

for (const c of cases) {
  test(`channels handed over give the mono mix's answer and overview: ${c.name}`, () => {
    const sampleRate = c.sampleRate ?? 44100;
    const { reference, expected, got } = bothWays(track({ ...c, sampleRate }), sampleRate);
    assert.equal(expected.ok, true, JSON.stringify(expected));
    const { overview, ...answer } = got;
    assert.deepEqual(answer, expected);
    assert.deepEqual(overview, peakEnvelope(reference, PEAK_COLUMNS));
  });
}

test('a loud frame mixes as the oracle does: its column of the overview shows it alone', () => {
  // One loud frame in a column of silence: that column's peak is the frame's mixed magnitude.
  const sampleRate = 44100;
  const planes = track({ channels: 2, seconds: 4 });
  const frames = planes[0].length;
  const column = 800;
  const from = Math.floor(column * frames / PEAK_COLUMNS);
  const to = Math.floor((column + 1) * frames / PEAK_COLUMNS);
  for (const plane of planes) plane.fill(0, from, to);
  for (const [l, r] of [[LARGEST, LARGEST], [3e38, 2.9e38], [-LARGEST, -LARGEST]]) {
    planes[0][from + 5] = l;
    planes[1][from + 5] = r;
    const { reference, got } = bothWays(planes, sampleRate);
    assert.equal(got.overview[column], Math.abs(reference[from + 5]));
    assert.equal(got.overview[column], Math.abs(Math.fround((l + r) / 2)));
  }
});

test('invalid samples and short files get the same refusal either way', () => {
  const nan = track({ channels: 2, edits: [[4000, [0.1, NaN]]] });
  const inf = track({ channels: 3, edits: [[9000, [Infinity, 0, 0]]] });
  const mixedInf = track({ channels: 2, edits: [[9000, [Infinity, -Infinity]]] });
  const short = track({ channels: 2, seconds: 1 });
  for (const planes of [nan, inf, mixedInf, short]) {
    const { expected, got } = bothWays(planes, 44100);
    assert.equal(expected.ok, false);
    assert.deepEqual(got, expected);
  }
});

test('channels of different lengths, or none, are refused with a message', () => {
  const request = (channels) => ({ channels, sampleRate: 44100, duration: 4 });
  assert.deepEqual(engine.analyze(request([new Float32Array(10), new Float32Array(9)])),
    { ok: false, error: 'Channels of different lengths' });
  assert.deepEqual(engine.analyze(request([])), { ok: false, error: 'File holds no audio' });
});

// The page's side of the conversation: begin, pieces of `size` frames (plane after plane), each
// given back, then finish.
function conversation(planes, sampleRate, size) {
  const frames = planes[0].length;
  const given = [];
  given.push(...engine.send({ begin: { sampleRate, frames, channels: planes.length } }));
  for (let from = 0; from < frames; from += size) {
    const count = Math.min(size, frames - from);
    const piece = new Float32Array(count * planes.length);
    planes.forEach((plane, c) => piece.set(plane.subarray(from, from + count), c * count));
    const back = engine.send({ piece, frames: count });
    assert.equal(back.length, 1);
    assert.equal(back[0].piece, piece, 'the piece comes back for the next one');
  }
  assert.deepEqual(given, []);
  const [reply, ...more] = engine.send({ finish: { duration: frames / sampleRate, overview: true } });
  assert.deepEqual(more, []);
  return reply;
}

test('channels handed over in pieces of any size give the same answer and overview', () => {
  const sampleRate = 48000;
  const planes = track({ channels: 3, seconds: 5.5, sampleRate, edits: loud.map(([f, v]) => [f, v.slice(0, 3)]) });
  const whole = engine.analyze({ channels: planes, sampleRate, duration: planes[0].length / sampleRate, overview: true });
  assert.equal(whole.ok, true);
  for (const size of [1 << 17, 100000, 65536, 4097]) {
    assert.deepEqual(conversation(planes, sampleRate, size), whole, `pieces of ${size}`);
  }
});

test('a conversation that went wrong answers its finish with the fault, and the next one works', () => {
  const planes = track({ channels: 2 });
  assert.deepEqual(engine.send({ finish: { duration: 1 } }), [{ ok: false, error: 'Analysis failed' }]);
  const nan = track({ channels: 2, edits: [[300, [NaN, 0]]] });
  const { expected } = bothWays(nan, 44100);
  assert.deepEqual(conversation(nan, 44100, 1 << 17), expected);
  const { overview, ...answer } = conversation(planes, 44100, 1 << 17);
  assert.deepEqual(answer, bothWays(planes, 44100).expected);
  assert.equal(overview.length, PEAK_COLUMNS);
});

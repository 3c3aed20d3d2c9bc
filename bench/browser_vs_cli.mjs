// The browser path against orlenna-bpm and against the plain JavaScript mix, on files of
// several formats. Each file is dropped on the page in headless Chromium (the dev page, so the
// page's own modules can be asked for the record it keeps); then, in the same page, the decoded
// buffer is mixed with the JavaScript oracle and analysed again through the worker as a mono
// signal. The result and the overview of the drop must equal those of that second run bit for
// bit; the command line's answer is printed beside them (its decoder, not the page's, read the
// file, so it may differ where the decoders do). A check, not a timed test.
//
//   node bench/browser_vs_cli.mjs [--seconds 60] [--cli build/orlenna-bpm]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { parseArgs } from 'node:util';
import { startServer, launchBrowser, openPage } from '../tests/e2e/harness.mjs';
import { dropHeldFile, holdFile } from './page_drop.mjs';
import { clickTrack, encodeWav } from '../tests/fixtures/wav.mjs';

const { values } = parseArgs({
  options: { seconds: { type: 'string', default: '60' }, cli: { type: 'string', default: 'build/orlenna-bpm' } },
});
const SECONDS = Number(values.seconds);

// A steady click track whose two channels differ, so the mix matters.
function stereoTrack(bpm, sampleRate) {
  const [left] = clickTrack({ bpm, seconds: SECONDS, sampleRate, first: 0.3 });
  const right = left.map((v, i) => 0.6 * v - 0.2 * Math.sin(i * 0.013) * (i % 9000 < 300 ? 1 : 0));
  return encodeWav([left, right], sampleRate);
}

function makeFiles(dir) {
  const wav44 = join(dir, 'track-44k.wav');
  writeFileSync(wav44, stereoTrack(124, 44100));
  const wav48 = join(dir, 'track-48k.wav');
  writeFileSync(wav48, stereoTrack(97, 48000));
  const mp3 = join(dir, 'track-44k.mp3');
  execFileSync('sox', [wav44, '-C', '192', mp3]);
  const flac = join(dir, 'track-48k.flac');
  execFileSync('sox', [wav48, flac]);
  const mono = join(dir, 'track-mono-48k.wav');
  execFileSync('sox', [wav48, '-c', '1', mono]);
  return [wav44, wav48, mp3, flac, mono];
}

function cliAnswer(file) {
  const out = JSON.parse(execFileSync(values.cli, ['--json', file], { encoding: 'utf8' }).trim().split('\n')[0]);
  return { bpm: out.bpm, confidence: out.confidence, downbeat: out.downbeat, offset: out.beatOffset, alternatives: out.alternatives };
}

async function browserAnswer(browser, url, file) {
  const { page } = await openPage(browser, { url, path: '/dev.html', stored: null });
  page.setDefaultTimeout(600000);
  await holdFile(page, readFileSync(file), basename(file));
  await dropHeldFile(page);
  return page.evaluate(async () => {
    const { det } = await import('/app/js/detect/record.js');
    if (!det) return { error: document.getElementById('t-dropnote').textContent };
    const shown = { bpm: det.bpm, confidence: det.confidence, downbeat: det.downbeat, offset: det.offset, alternatives: det.alternatives };
    // The same decoded buffer through the JavaScript mix, analysed as a mono signal.
    const { monoMix, peakEnvelope, PEAK_COLUMNS } = await import('/fixtures/mono-mix.mjs');
    const { ensureEngine } = await import('/app/js/detect/engine-host.js');
    const mono = monoMix(det.buffer);
    const peaks = peakEnvelope(mono, PEAK_COLUMNS);
    const engine = await ensureEngine();
    const { result } = await engine.run({ samples: mono, sampleRate: det.buffer.sampleRate, duration: det.buffer.duration });
    const oracle = { bpm: result.bpm, confidence: result.confidence, downbeat: result.downbeat, offset: result.beatOffset, alternatives: result.alternatives };
    const same = (a, b) => JSON.stringify(Object.values(a).flat().map((v) => [v, Object.is(v, -0)])) ===
      JSON.stringify(Object.values(b).flat().map((v) => [v, Object.is(v, -0)]));
    const peaksSame = det.peaks.length === peaks.length && det.peaks.every((p, i) => Object.is(p, peaks[i]));
    return {
      shown, identical: same(shown, oracle), peaksSame, rate: det.buffer.sampleRate, channels: det.buffer.numberOfChannels,
    };
  }).finally(() => page.context().close());
}

const dir = mkdtempSync(join(tmpdir(), 'orlenna-vs-cli-'));
const server = await startServer();
const browser = await launchBrowser();
const row = (a) => `${a.bpm.toFixed(4)} · ${a.confidence.toFixed(6)} · ${a.downbeat} · ${a.offset.toFixed(6)} · [${a.alternatives.map((x) => x.toFixed(3)).join(', ')}]`;
let failed = false;
try {
  console.log(`${SECONDS} s click tracks; answers as bpm · confidence · downbeat · offset · [alternatives]`);
  for (const file of makeFiles(dir)) {
    const cli = cliAnswer(file);
    const page = await browserAnswer(browser, server.url, file);
    if (page.error) {
      failed = true;
      console.log(`${basename(file)}: the page refused it: ${page.error}`);
      continue;
    }
    const differing = Object.keys(cli).filter((k) => JSON.stringify(cli[k]) !== JSON.stringify(page.shown[k]));
    const equal = differing.length === 0;
    failed ||= !page.identical || !page.peaksSame;
    console.log(`${basename(file)} (decoded by the page at ${page.rate} Hz, ${page.channels} channel(s))`);
    console.log(`  orlenna-bpm   ${row(cli)}`);
    console.log(`  browser       ${row(page.shown)}   ${equal ? 'equal to the CLI' : 'differs from the CLI'}`);
    for (const k of differing) console.log(`    ${k}: CLI ${JSON.stringify(cli[k])}, browser ${JSON.stringify(page.shown[k])}`);
    console.log(`  against the JavaScript mix: result ${page.identical ? 'identical' : 'DIFFERS'}, overview ${page.peaksSame ? 'identical' : 'DIFFERS'}`);
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(dir, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;

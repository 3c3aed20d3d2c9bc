// Tempo detection from an audio file: the drop zone, the file chooser and the workflow from a
// file to the detection record.
import { $ } from '../dom.js';
import { S } from '../state.js';
import { audio } from '../audio.js';
import { stat } from '../stats.js';
import { det, setDet } from './record.js';
import { cancelDetection, ensureEngine, detRun } from './engine-host.js';
import { forgetAudio, prepareAudio, stopPreview } from './preview.js';
import {
  analyseLent, cancelLent, lentFiles, lentOverview, lentProgress, nameInUriList, releaseLent,
} from './host-files.js';
import { tooLongMinutes } from './length-guard.js';
import { bindResultView, drawResult, setAnalysing } from './view.js';
import { drawWave } from './wave.js';
import { tempoText } from './result-text.js';
import { PROGRESS_DELAY_MS, beginProgress, endProgress, setProgress } from './progress.js';

export function detStatus(title, note, isError) {
  $('t-droptitle').textContent = title;
  $('t-dropnote').textContent = note;
  $('t-dropnote').classList.toggle('derr', isError === true);
  // The desktop program can echo the console, so that its tests follow the detector.
  console.info(`detect: ${title} | ${note}`);
}

export function detIdle() {
  detStatus(det ? 'Drop another file' : 'Drop an audio file here',
    'WAV, AIFF, MP3, FLAC · analysed on your device, nothing is uploaded', false);
}

// The run in progress, { current, token }: token names the program's file once it is known.
let running = null;

// The zone and the result back from busy, whether the run ended, failed or was cancelled.
function endRun(render) {
  running = null;
  endProgress();
  $('t-drop').classList.remove('busy');
  setAnalysing(false, render);
}

// Every file starts a run: it supersedes the run before at once, stops the preview and shows the
// zone busy. The check it returns tells a step after a wait whether its run is still the current
// one; a superseded run stops silently and leaves the screen to the newer file.
function beginRun(name, note) {
  cancelDetection();
  const run = detRun;
  stopPreview();
  $('t-drop').classList.add('busy');
  setAnalysing(true);
  beginProgress();
  detStatus(`Analysing ${name}`, note, false);
  const current = () => run === detRun;
  running = { current, token: null };
  return current;
}

// Cancel: the run stops where it is, the program stops reading, and the previous result stays.
function cancelRun() {
  if (!running) return;
  const { token } = running;
  cancelDetection();
  if (token) {
    cancelLent(token);
    releaseLent(token);
  }
  endRun();
  detIdle();
}

// The overview of an answer from the program follows the tempo.
async function fetchOverview(record) {
  const peaks = await lentOverview(record.token);
  if (!peaks || det !== record) return;
  record.peaks = peaks;
  drawWave();
}

// Runs `steps` for the current run and shows what they found: a new detection record, or the
// failure under "Could not analyse" and the file's name (a fault may carry a title of its own).
async function finishRun(current, name, steps) {
  try {
    const record = await steps();
    if (!record || !current()) return;
    const previous = det;
    setDet(record);
    forgetAudio(previous);
    $('t-detect').classList.add('hasresult');
    detIdle();
    endRun({ draw: false }); // the texts: the tempo shows at once
    console.info(`detect: ${record.name} → ${tempoText(record.bpm).text} BPM · confidence ${record.confidence.toFixed(4)} · downbeat ${record.downbeat}`);
    // Only once the tempo shows: the rest follows behind it.
    setTimeout(() => {
      stat('detect-bpm');
      if (record.token) fetchOverview(record);
      prepareAudio(record);
      if (det === record) drawResult();
    }, 0);
  } catch (fault) {
    if (current()) {
      detStatus((fault && fault.title) || `Could not analyse ${name}`, (fault && fault.message) || 'Unsupported file', true);
    }
  } finally {
    if (current() && running) endRun(); // a failure's; an answer has ended its run already
  }
}

// Until its overview has come, a record from the program draws a flat line.
const NO_PEAKS = new Float32Array(1600);

function recordOf(name, duration, peaks, result, audio) {
  return {
    name,
    ...audio,
    peaks: peaks ?? NO_PEAKS,
    duration,
    bpm: result.bpm,
    offset: result.beatOffset,
    downbeat: result.downbeat,
    confidence: result.confidence,
    snapped: result.snapped,
    alternatives: result.alternatives,
  };
}

// Decoding and analysing in the page: the browser's path, for any file the page holds itself.
async function analyseInPage(file, current, title) {
  // The decoder holds the whole file decoded: a file of hours would exhaust the tab's memory
  // after minutes of a frozen page.
  const minutes = await tooLongMinutes(file);
  if (!current()) return null;
  if (minutes) throw new Error(`File is too long to analyse in the browser (over ${minutes} minutes)`);
  const engineReady = ensureEngine();
  const bytes = await file.arrayBuffer();
  if (!current()) return null;
  // The decoder cannot be interrupted: a superseded run decodes to the end and drops the result.
  const buffer = await audio().decodeAudioData(bytes);
  if (!current()) return null;
  detStatus(title, 'finding onsets…', false);
  setProgress(0);
  const engine = await engineReady;
  if (!current()) return null;
  // The engine mixes the channels to mono and draws the overview from the mix, off the page's
  // thread; the buffer stays whole for the preview.
  const channels = Array.from({ length: buffer.numberOfChannels }, (_, ch) => buffer.getChannelData(ch));
  const reply = await engine.run({ channels, sampleRate: buffer.sampleRate, duration: buffer.duration, overview: true },
    (share) => { if (current()) setProgress(share); });
  if (!current()) return null;
  return recordOf(file.name, buffer.duration, reply.overview, reply.result, { buffer });
}

// The desktop program's path: it reads and analyses the file it lent, and the page only shows the
// answer; the preview then plays windows the program decodes from the file. Of several files only
// the first is analysed.
async function analyseLentFiles(listing, current) {
  const [first, ...others] = listing;
  for (const other of others) releaseLent(other.token);
  if (!first) throw new Error('Could not read the file');
  if (!current()) {
    releaseLent(first.token);
    return null;
  }
  if (first.error) throw Object.assign(new Error(first.error), { title: `Could not read ${first.name}` });
  detStatus(`Analysing ${first.name}`, 'reading…', false);
  running.token = first.token;
  followProgress(first.token, current);
  let answer;
  try {
    answer = await analyseLent(first.token);
  } catch (fault) {
    releaseLent(first.token);
    throw Object.assign(fault, { title: `Could not analyse ${first.name}` });
  }
  if (!current()) {
    releaseLent(first.token);
    return null;
  }
  return recordOf(first.name, answer.duration, null, answer.result, { token: first.token });
}

// How far the program has read, asked now and then while the run lasts, from the moment the row
// shows: before it, an answer would be drawn nowhere. Once the file is read, what remains is the
// engine's decision.
const PROGRESS_POLL_MS = 250;
async function followProgress(token, current) {
  let told = '';
  let wait = PROGRESS_DELAY_MS;
  while (current()) {
    await new Promise((wake) => setTimeout(wake, wait));
    wait = PROGRESS_POLL_MS;
    if (!current()) return;
    const read = await lentProgress(token);
    if (!current() || read === null) return;
    setProgress(read < 0 ? null : read);
    const stage = read >= 1 ? 'finding the tempo…' : 'reading…';
    if (stage !== told) {
      told = stage;
      if (stage !== 'reading…') detStatus($('t-droptitle').textContent, stage, false);
    }
  }
}

// The whole workflow for one file the page holds (the chooser's, or a browser's drop).
export async function detectFromFile(file) {
  const current = beginRun(file.name, 'decoding…');
  await finishRun(current, file.name, () => analyseInPage(file, current, `Analysing ${file.name}`));
}

// A drop the desktop program took: the page has only the file's address; the program lends it.
function detectDropped(guessedName) {
  const name = guessedName || 'the dropped file';
  const current = beginRun(name, 'reading…');
  return finishRun(current, name, async () => {
    const listing = await lentFiles();
    if (!current()) return null;
    return analyseLentFiles(listing || [], current);
  });
}

// A chosen file: the desktop program has lent it too, and analyses it; a browser has only the File.
function detectChosen(file) {
  const current = beginRun(file.name, 'reading…');
  return finishRun(current, file.name, async () => {
    const listing = await lentFiles();
    if (!current()) return null;
    if (listing && listing.length) return analyseLentFiles(listing, current);
    detStatus(`Analysing ${file.name}`, 'decoding…', false);
    return analyseInPage(file, current, `Analysing ${file.name}`);
  });
}

// Not filtered by type: whatever the decoder refuses ends in its own message.
function takeDrop(event) {
  const file = event.dataTransfer && event.dataTransfer.files[0];
  if (file) detectFromFile(file);
  // The desktop program's web view gives a page no File for a drop from another program, only
  // the file's address; the program lends the file instead.
  else if (event.dataTransfer && event.dataTransfer.types.includes('text/uri-list')) {
    detectDropped(nameInUriList(event.dataTransfer.getData('text/uri-list')));
  }
}

// Whether a drag carries files (a browser's) or their addresses (the desktop program's).
const carriesFiles = (event) => {
  const types = event.dataTransfer ? [...event.dataTransfer.types] : [];
  return types.includes('Files') || types.includes('text/uri-list');
};

// A file dropped anywhere on the window is the detector's, wherever the user happens to be: the
// Tempo tool comes up and the file is analysed as on the zone. While files are dragged over the
// window, a dashed frame says so.
const DRAG_GONE_MS = 250; // no dragover for this long: the drag has left the window
function bindWindowDrops() {
  let gone = null;
  const unmark = () => document.body.classList.remove('filedrag');
  const over = (event) => {
    event.preventDefault(); // nor may the web view navigate away to the file
    if (!carriesFiles(event)) return;
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('filedrag');
    clearTimeout(gone);
    gone = setTimeout(unmark, DRAG_GONE_MS);
  };
  window.addEventListener('dragenter', over);
  window.addEventListener('dragover', over);
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    clearTimeout(gone);
    unmark();
    if (!carriesFiles(event)) return;
    // As a click on its sidebar entry brings it up (navigation sits above the tools, which may not
    // reach back into it).
    if (S.tab !== 'tempo') document.querySelector('.tool[data-tool="tempo"]')?.click();
    takeDrop(event);
  });
}

function bindDropZone(zone, chooser) {
  const hover = (event) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    document.body.classList.remove('filedrag');
    zone.classList.add('over');
  };
  zone.addEventListener('dragenter', hover);
  zone.addEventListener('dragover', hover);
  for (const type of ['dragleave', 'dragend']) zone.addEventListener(type, () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    zone.classList.remove('over');
    takeDrop(event);
  });
  zone.addEventListener('click', () => chooser.click());
  // The press travels on: Space on the zone also counts a tap of tap tempo.
  zone.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.code === 'Space' || event.key === ' ') {
      event.preventDefault();
      chooser.click();
    }
  });
  chooser.addEventListener('change', () => {
    const file = chooser.files && chooser.files[0];
    if (file) detectChosen(file);
    // Emptied, so that choosing the same file again is a change and analyses it again.
    chooser.value = '';
  });
}

export function bindDetect() {
  bindDropZone($('t-drop'), $('t-file'));
  bindWindowDrops();
  $('t-cancel').addEventListener('click', cancelRun);
  bindResultView();
  detIdle();
}

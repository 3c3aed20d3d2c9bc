// Tempo detection from an audio file: the drop zone, the file chooser and the workflow from a
// file to the detection record.
import { $ } from '../dom.js';
import { audio } from '../audio.js';
import { stat } from '../stats.js';
import { det, setDet } from './record.js';
import { cancelDetection, ensureEngine, detRun } from './engine-host.js';
import { forgetAudio, prepareAudio, stopPreview } from './preview.js';
import { analyseLent, lentFiles, lentFileUrl, nameInUriList, releaseLent } from './host-files.js';
import { tooLongMinutes } from './length-guard.js';
import { bindResultView, renderDetect } from './view.js';
import { tempoText } from './result-text.js';

// Shorter files hold too few beats for the engine to measure a tempo.
export const MIN_DURATION_S = 1.2;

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

// Every file starts a run: it supersedes the run before at once, stops the preview and shows the
// zone busy. The check it returns tells a step after a wait whether its run is still the current
// one; a superseded run stops silently and leaves the screen to the newer file.
function beginRun(name, note) {
  cancelDetection();
  const run = detRun;
  stopPreview();
  $('t-drop').classList.add('busy');
  detStatus(`Analysing ${name}`, note, false);
  return () => run === detRun;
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
    stat('detect-bpm');
    $('t-detect').classList.add('hasresult');
    detIdle();
    renderDetect();
    console.info(`detect: ${record.name} → ${tempoText(record.bpm).text} BPM · confidence ${record.confidence.toFixed(4)} · downbeat ${record.downbeat}`);
    // Only once the result shows: the preview is made ready behind it.
    setTimeout(() => prepareAudio(record), 0);
  } catch (fault) {
    if (current()) {
      detStatus((fault && fault.title) || `Could not analyse ${name}`, (fault && fault.message) || 'Unsupported file', true);
    }
  } finally {
    if (current()) $('t-drop').classList.remove('busy');
  }
}

function recordOf(name, duration, peaks, result, audio) {
  return {
    name,
    ...audio,
    peaks,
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
  if (buffer.duration < MIN_DURATION_S) throw new Error('File is too short to detect a tempo');
  detStatus(title, 'finding onsets…', false);
  const engine = await engineReady;
  if (!current()) return null;
  // The engine mixes the channels to mono and draws the overview from the mix, off the page's
  // thread; the buffer stays whole for the preview.
  const channels = Array.from({ length: buffer.numberOfChannels }, (_, ch) => buffer.getChannelData(ch));
  const reply = await engine.run({ channels, sampleRate: buffer.sampleRate, duration: buffer.duration, overview: true });
  if (!current()) return null;
  return recordOf(file.name, buffer.duration, reply.overview, reply.result, { buffer });
}

// The desktop program's path: it reads and analyses the file it lent, and the page only shows the
// answer; the preview then streams from the file. Of several files only the first is analysed.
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
  const peaks = Float32Array.from(answer.peaks, (peak) => peak ?? 0);
  return recordOf(first.name, answer.duration, peaks, answer.result, { token: first.token, stream: lentFileUrl(first.token) });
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

function bindDropZone(zone, chooser) {
  const hover = (event) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    zone.classList.add('over');
  };
  zone.addEventListener('dragenter', hover);
  zone.addEventListener('dragover', hover);
  for (const type of ['dragleave', 'dragend']) zone.addEventListener(type, () => zone.classList.remove('over'));
  // Not filtered by type: whatever the decoder refuses ends in its own message.
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    zone.classList.remove('over');
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) detectFromFile(file);
    // The desktop program's web view gives a page no File for a drop from another program, only
    // the file's address; the program lends the file instead.
    else if (event.dataTransfer && event.dataTransfer.types.includes('text/uri-list')) {
      detectDropped(nameInUriList(event.dataTransfer.getData('text/uri-list')));
    }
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
  // A file dropped beside the zone must not make the web view navigate away to it.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());
  bindResultView();
  detIdle();
}

// Tempo detection from an audio file: the drop zone, the file chooser and the workflow from a
// file to the detection record.
import { $ } from '../dom.js';
import { audio } from '../audio.js';
import { stat } from '../stats.js';
import { det, setDet } from './record.js';
import { monoMix, peakEnvelope, PEAK_COLUMNS } from './mix.js';
import { cancelDetection, ensureEngine, detRun } from './engine-host.js';
import { stopPreview } from './preview.js';
import { bindResultView, renderDetect } from './view.js';

// Shorter files hold too few beats for the engine to measure a tempo.
export const MIN_DURATION_S = 1.2;

export function detStatus(title, note, isError) {
  $('t-droptitle').textContent = title;
  $('t-dropnote').textContent = note;
  $('t-dropnote').classList.toggle('derr', isError === true);
}

export function detIdle() {
  detStatus(det ? 'Drop another file' : 'Drop an audio file here',
    'WAV, AIFF, MP3, FLAC · analysed on your device, nothing is uploaded', false);
}

// The whole workflow for one file. A newer file supersedes this one at any wait: the run then
// stops silently and leaves the screen to the newer file.
export async function detectFromFile(file) {
  cancelDetection();
  const run = detRun;
  const current = () => run === detRun;
  stopPreview();
  const zone = $('t-drop');
  const title = `Analysing ${file.name}`;
  zone.classList.add('busy');
  detStatus(title, 'decoding…', false);
  // The worker starts while the file is read and decoded, hiding its start-up time.
  const engineReady = ensureEngine();
  try {
    const bytes = await file.arrayBuffer();
    if (!current()) return;
    // The decoder cannot be interrupted: a superseded run decodes to the end and drops the result.
    const buffer = await audio().decodeAudioData(bytes);
    if (!current()) return;
    if (buffer.duration < MIN_DURATION_S) throw new Error('File is too short to detect a tempo');
    detStatus(title, 'finding onsets…', false);
    const mono = monoMix(buffer);
    // Taken before the samples' memory moves to the engine.
    const peaks = peakEnvelope(mono, PEAK_COLUMNS);
    const engine = await engineReady;
    if (!current()) return;
    const result = await engine.run({ samples: mono, sampleRate: buffer.sampleRate, duration: buffer.duration });
    if (!current()) return;
    setDet({
      name: file.name,
      buffer,
      peaks,
      duration: buffer.duration,
      bpm: result.bpm,
      offset: result.beatOffset,
      downbeat: result.downbeat,
      confidence: result.confidence,
      snapped: result.snapped,
      alternatives: result.alternatives,
    });
    stat('detect-bpm');
    $('t-detect').classList.add('hasresult');
    detIdle();
    renderDetect();
  } catch (fault) {
    if (current()) detStatus(`Could not analyse ${file.name}`, (fault && fault.message) || 'Unsupported file', true);
  } finally {
    if (current()) zone.classList.remove('busy');
  }
}

// The desktop program's web view gives a page no File for a drop from another program, only the
// file's address as text; the program lends the latest drop's files instead, each readable once.
async function fileLentByHost() {
  const listing = await fetch('/dropped/');
  if (!listing.ok) return null;
  const [first] = await listing.json();
  if (!first) return null;
  const reply = await fetch(`/dropped/${encodeURIComponent(first.token)}`);
  if (!reply.ok) return null;
  return new File([await reply.blob()], first.name);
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
    else if (event.dataTransfer && event.dataTransfer.types.includes('text/uri-list')) {
      fileLentByHost().then((lent) => lent && detectFromFile(lent), () => {});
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
    if (file) detectFromFile(file);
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

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BROWSER_MAX_MINUTES, leastSeconds } from '../../app/js/detect/length-guard.js';
import { nameInUriList } from '../../app/js/detect/host-files.js';

const bytes = (...parts) => {
  const out = [];
  for (const part of parts) {
    if (typeof part === 'string') out.push(...[...part].map((c) => c.charCodeAt(0)));
    else out.push(...part);
  }
  return new Uint8Array(out).buffer;
};
const le32 = (n) => [n & 255, (n >> 8) & 255, (n >> 16) & 255, (n >>> 24) & 255];
const be32 = (n) => le32(n).reverse();
const le16 = (n) => [n & 255, (n >> 8) & 255];

// RIFF/WAVE with a chunk before "fmt " (as some editors write), 44.1 kHz stereo 16-bit.
const wav = bytes('RIFF', le32(0), 'WAVE', 'LIST', le32(4), 'INFO', 'fmt ', le32(16), le16(1), le16(2), le32(44100),
  le32(176400), le16(4), le16(16), 'data', le32(0));
// AIFF COMM: 2 channels, 441000 frames, 16 bits, 44100 Hz as an 80-bit float.
const aiff = bytes('FORM', be32(0), 'AIFF', 'COMM', be32(18), [0, 2], be32(441000), [0, 16],
  [0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0]);
// FLAC STREAMINFO: 48 kHz, 2 880 000 samples (60 s).
const flacInfo = new Uint8Array(42);
flacInfo.set([0x66, 0x4c, 0x61, 0x43, 0x80, 0, 0, 34]);
const rate = 48000;
const samples = 2880000;
flacInfo[18] = rate >> 12;
flacInfo[19] = (rate >> 4) & 255;
flacInfo[20] = ((rate & 15) << 4) | 0x02; // channels and bits follow the rate
flacInfo[21] = 0xf0 | Math.floor(samples / 2 ** 32);
flacInfo.set(be32(samples >>> 0), 22);
// MP3 behind an ID3 tag of 10 + 100 bytes: first frame 128 kb/s.
const mp3 = bytes('ID3', [4, 0, 0, 0, 0, 0, 100], new Array(100).fill(0), [0xff, 0xfb, 0x90, 0x64]);

test('how long a file lasts at the least, from its first bytes', () => {
  const cases = [
    ['WAV: size over byte rate', wav, 176400 * 60, 60],
    ['AIFF: frames over rate, whatever the size', aiff, 1, 10],
    ['FLAC: samples over rate', flacInfo.buffer, 1, 60],
    ['MP3: after its tag, at the first frame\'s rate', mp3, 110 + 16000 * 600, 600],
    ['anything else: at the densest rate', bytes('OggS', new Array(40).fill(0)), 40000 * 90, 90],
  ];
  for (const [what, head, size, seconds] of cases) assert.ok(Math.abs(leastSeconds(head, size) - seconds) < 1e-6, what);
});

test('a low-rate MP3 is taken for no less dense than 128 kb/s, so it is not refused too soon', () => {
  const lowRate = bytes([0xff, 0xfb, 0x10, 0x64]); // 32 kb/s
  assert.equal(leastSeconds(lowRate, 16000 * 60), 60);
});

test('the browser refuses files past its limit only', () => {
  const limit = BROWSER_MAX_MINUTES * 60;
  assert.ok(leastSeconds(wav, 176400 * limit) <= limit);
  assert.ok(leastSeconds(wav, 176400 * (limit + 1)) > limit);
});

test('the name shown while the program opens a dropped file comes from its address', () => {
  assert.equal(nameInUriList('file:///home/me/Music/My%20Song.wav\r\n'), 'My Song.wav');
  assert.equal(nameInUriList('# comment\nfile:///tmp/Samples/\n'), 'Samples');
  assert.equal(nameInUriList(''), '');
  assert.equal(nameInUriList('file:///tmp/bad%E0.wav'), '');
});

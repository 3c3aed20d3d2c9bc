// Where the preview and the close-up get a detected file's audio: a window of frames at a time,
// from the page's own decoded buffer, or, for a file the desktop program analysed, from the
// program, which decodes the window from the file on the disk. Either way the page holds only
// the windows it plays, so hours of audio are never held decoded twice, or at all.
//
// A source: { sampleRate, channels, frames, read(first, count) }, where read yields one
// Float32Array per channel holding frames [first, first + count), fewer at the end of the file.

export function bufferWindows(buffer) {
  return {
    sampleRate: buffer.sampleRate,
    channels: buffer.numberOfChannels,
    frames: buffer.length,
    async read(first, count) {
      const end = Math.max(first, Math.min(buffer.length, first + count));
      return Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c).slice(first, end));
    },
  };
}

const previewUrl = (token) => `/preview/${encodeURIComponent(token)}`;

// The program's failure text, or a plain one when it gave none.
async function failure(reply) {
  const text = await reply.text().catch(() => '');
  return new Error(text || 'Could not read the file');
}

// Asking for the format also opens the file in the program, so the first window comes quickly.
export async function hostWindows(token) {
  const format = await (await fetch(previewUrl(token), { cache: 'no-store' })).json();
  if (!format || !format.ok) throw new Error((format && format.error) || 'Could not read the file');
  const { sampleRate, channels } = format;
  return {
    sampleRate,
    channels,
    frames: format.frames || Infinity, // unknown: the end shows as a short window
    async read(first, count) {
      const reply = await fetch(`${previewUrl(token)}/${first}/${count}`, { cache: 'no-store' });
      if (!reply.ok) throw await failure(reply);
      const all = new Float32Array(await reply.arrayBuffer());
      const length = all.length / channels;
      return Array.from({ length: channels }, (_, c) => all.subarray(c * length, (c + 1) * length));
    },
  };
}

// The record's source, made once and kept with it: the program's is opened on first use.
export function windowsOf(record) {
  if (record.windows) return record.windows;
  const made = record.buffer ? Promise.resolve(bufferWindows(record.buffer)) : hostWindows(record.token);
  record.windows = made;
  // A failed opening is tried again next time rather than remembered.
  made.catch(() => {
    if (record.windows === made) record.windows = null;
  });
  return made;
}

// The desktop program lends the page the files the user drops or picks, by token, and analyses
// them itself, natively and off the page's thread. In a plain browser there is no such program:
// the listing answers nothing and the page decodes and analyses files on its own.

let lends = null; // whether the program answered a listing: unknown (null) until first asked

// The program's files of the latest drop or choice: [{ token, name } or { name, error }], each
// listed once; null where no program lends files (a plain browser).
export async function lentFiles() {
  if (lends === false) return null;
  try {
    const reply = await fetch('/dropped/', { cache: 'no-store' });
    const json = (reply.headers.get('Content-Type') || '').includes('json');
    const listing = reply.ok && json ? await reply.json() : null;
    lends = Array.isArray(listing);
    return lends ? listing : null;
  } catch {
    lends = false;
    return null;
  }
}

// The page is done with the file: the program closes it.
export function releaseLent(token) {
  if (token) fetch(`/dropped/${encodeURIComponent(token)}/release`, { cache: 'no-store' }).catch(() => {});
}

const at = (route, token) => `/${route}/${encodeURIComponent(token)}`;

// The program's analysis of a lent file: { duration, result (an AnalysisResult) }; its overview
// follows (lentOverview), so that the tempo shows first. A newer request supersedes this one,
// which then fails with "superseded". Fails with the program's message, which reads like the
// engine's.
export async function analyseLent(token) {
  let answer;
  try {
    answer = await (await fetch(at('analysis', token), { cache: 'no-store' })).json();
  } catch {
    throw new Error('Analysis failed');
  }
  if (!answer || !answer.ok) throw new Error((answer && answer.error) || 'Analysis failed');
  return answer;
}

// The overview of the program's answer for a lent file: a Float32Array of column peaks, or null.
export async function lentOverview(token) {
  try {
    const reply = await fetch(at('overview', token), { cache: 'no-store' });
    return reply.ok ? new Float32Array(await reply.arrayBuffer()) : null;
  } catch {
    return null;
  }
}

// How much of a lent file the program's analysis has read: 0..1, -1 while the file's length is
// unknown, or null when no analysis of it runs.
export async function lentProgress(token) {
  try {
    const answer = await (await fetch(at('progress', token), { cache: 'no-store' })).json();
    return typeof answer?.read === 'number' ? answer.read : null;
  } catch {
    return null;
  }
}

// The user gave up on the program's analysis of a lent file.
export function cancelLent(token) {
  fetch(at('cancel', token), { cache: 'no-store' }).catch(() => {});
}

// The file name in a drop's address list, shown while the program opens the file.
export function nameInUriList(text) {
  const uri = String(text || '').split(/\r?\n/).find((line) => line && !line.startsWith('#'));
  if (!uri) return '';
  try {
    return decodeURIComponent(uri.replace(/\/+$/, '').split('/').pop());
  } catch {
    return '';
  }
}

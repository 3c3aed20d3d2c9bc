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

// The lent file's bytes, served from the file as it was opened when the user gave it, in ranges.
export const lentFileUrl = (token) => `/dropped/${encodeURIComponent(token)}`;

// The page is done with the file: the program closes it.
export function releaseLent(token) {
  if (token) fetch(`/dropped/${encodeURIComponent(token)}/release`, { cache: 'no-store' }).catch(() => {});
}

// The program's analysis of a lent file: { duration, result (an AnalysisResult), peaks }. A newer
// request supersedes this one, which then fails with "superseded". Fails with the program's
// message, which reads like the engine's.
export async function analyseLent(token) {
  let answer;
  try {
    answer = await (await fetch(`/analysis/${encodeURIComponent(token)}`, { cache: 'no-store' })).json();
  } catch {
    throw new Error('Analysis failed');
  }
  if (!answer || !answer.ok) throw new Error((answer && answer.error) || 'Analysis failed');
  return answer;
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

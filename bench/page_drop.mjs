// Dropping a file on the page's drop zone from a benchmark, the way a user's drop arrives: the
// bytes are served to the page, made into a File there, and dropped when the caller says.

// Serves `body` to the page and makes it the File `window.__benchFile`, named `name`.
export async function holdFile(page, body, name) {
  await page.route('**/bench/held-file', (route) => route.fulfill({ body, contentType: 'application/octet-stream' }));
  await page.evaluate(async (name) => {
    window.__benchFile = new File([await (await fetch('/bench/held-file')).blob()], name);
  }, name);
}

// Drops the held file on the zone and returns once the zone is no longer busy.
export function dropHeldFile(page) {
  return page.evaluate(async () => {
    const dt = new DataTransfer();
    dt.items.add(window.__benchFile);
    const zone = document.getElementById('t-drop');
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    await new Promise((r) => setTimeout(r, 0));
    await new Promise((done) => {
      const check = () => (zone.classList.contains('busy') ? setTimeout(check, 20) : done());
      check();
    });
  });
}

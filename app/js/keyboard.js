// Keyboard use inside the tools. Each group of things that act on a click (tiles, chips, table
// cells, spectrum bars, wheel segments) is one stop in the Tab order; the arrow keys move within
// it, and Enter acts as a click. So does Space, except on the tools where Space taps the tempo.
// The tools draw their markup without any of this: the shared components' groups are declared
// here, each tool declares its own (its `keyGroups`, registry.js), and a watch on each group keeps
// its one Tab stop, and the focus, across redraws that replace its items.

// within: the group's element; items: its members (absent: the group is the one item);
// move: how the arrows go ('line', 'grid' over table rows, 'ring' round the key wheel);
// role and pressed: what assistive technology is told about an item.
const SHARED_GROUPS = [
  { within: '.metrics', items: '.metric', move: 'line', role: 'button' },
  { within: '.content table', items: 'td', move: 'grid' },
  { within: '.chiprow', items: '.chip', move: 'line', role: 'button' },
  { within: '.results', items: '.result', move: 'line', role: 'button' },
];

let GROUPS = SHARED_GROUPS;

const itemsOf = (group, container) => (group.items ? [...container.querySelectorAll(group.items)] : [container]);

// The index each group's Tab stop was last at, so that Tab returns to where the user left it.
const stopAt = new WeakMap();

// The group, its element and the item an element is, or null.
function locate(el) {
  if (!(el instanceof Element)) return null;
  for (const group of GROUPS) {
    const container = el.closest(group.within);
    if (!container) continue;
    const items = itemsOf(group, container);
    const item = items.find((it) => it === el);
    if (item) return { group, container, items, index: items.indexOf(item) };
  }
  return null;
}

// Exactly one item of a group takes part in the Tab order: the one used last, or else the
// selected one (the current key of the wheel), or else the first.
function settle(group, container) {
  const items = itemsOf(group, container);
  if (!items.length) return;
  const kept = stopAt.get(container);
  const stop = kept !== undefined ? items[Math.min(kept, items.length - 1)]
    : items.find((el) => el.getAttribute('aria-pressed') === 'true') ?? items[0];
  for (const el of items) {
    const tabindex = el === stop ? '0' : '-1';
    if (el.getAttribute('tabindex') !== tabindex) el.setAttribute('tabindex', tabindex);
    if (group.role && el.getAttribute('role') !== group.role) el.setAttribute('role', group.role);
    if (group.pressed) {
      const pressed = String(group.pressed(el));
      if (el.getAttribute('aria-pressed') !== pressed) el.setAttribute('aria-pressed', pressed);
    }
  }
}

// The item an arrow key leads to, or null.
function target(key, { group, container, items, index }) {
  const el = items[index];
  if (group.move === 'line') {
    const step = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 }[key];
    if (step) return items[index + step] ?? null;
    if (key === 'Home') return items[0];
    if (key === 'End') return items[items.length - 1];
    return null;
  }
  if (group.move === 'grid') {
    const rows = [...container.rows].map((tr) => [...tr.cells].filter((c) => c.tagName === 'TD')).filter((r) => r.length);
    const r = rows.findIndex((row) => row.includes(el));
    const c = rows[r].indexOf(el);
    const row = { ArrowUp: rows[r - 1], ArrowDown: rows[r + 1] }[key];
    if (row) return row[Math.min(c, row.length - 1)];
    if (key === 'ArrowLeft') return rows[r][c - 1] ?? null;
    if (key === 'ArrowRight') return rows[r][c + 1] ?? null;
    if (key === 'Home') return rows[r][0];
    if (key === 'End') return rows[r][rows[r].length - 1];
    return null;
  }
  if (group.move === 'ring') {
    // Left and right go round the ring (counter-clockwise, clockwise); up and down change ring.
    const i = Number(el.dataset.i);
    const minor = el.dataset.min;
    const slots = items.length / 2;
    const at = (j, m) => container.querySelector(`[data-i="${(j + slots) % slots}"][data-min="${m}"]`);
    if (key === 'ArrowLeft') return at(i - 1, minor);
    if (key === 'ArrowRight') return at(i + 1, minor);
    if (key === 'ArrowUp') return at(i, 0);
    if (key === 'ArrowDown') return at(i, 1);
    return null;
  }
  return null;
}

const click = (el) => el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));

function onKey(event) {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  const found = locate(event.target);
  if (!found) return;
  if (event.key === 'Enter' || (event.key === ' ' && !event.defaultPrevented)) {
    event.preventDefault();
    click(found.items[found.index]);
    return;
  }
  const next = target(event.key, found);
  if (!next) return;
  event.preventDefault();
  next.focus();
}

let last = null; // the item that had the focus last, with its group

function onFocus(event) {
  const found = locate(event.target);
  if (!found) return;
  last = found;
  stopAt.set(found.container, found.index);
  settle(found.group, found.container);
}

// A redraw that replaced the focused item gives the focus to the item now in its place.
function refocus() {
  if (!last || last.items[last.index].isConnected || !last.container.isConnected) return;
  const active = document.activeElement;
  if (active && active !== document.body) return;
  const items = itemsOf(last.group, last.container);
  items[Math.min(last.index, items.length - 1)]?.focus({ preventScroll: true });
}

export function bindKeyboard(tools) {
  GROUPS = [...SHARED_GROUPS, ...tools.flatMap((tool) => tool.keyGroups ?? [])];
  // After the handlers that claim keys first: Space on the tapping tools arrives cancelled.
  document.addEventListener('keydown', onKey);
  document.addEventListener('focusin', onFocus);
  // Only a group's own children are watched: the tools replace items there when they redraw them
  // (chips, bars, segments, a table's body), while the values written into cells on every keystroke
  // change nothing here and cost nothing.
  const groupOf = new Map();
  const watch = new MutationObserver((records) => {
    for (const container of new Set(records.map((r) => r.target))) settle(groupOf.get(container), container);
    refocus();
  });
  for (const group of GROUPS) {
    for (const container of document.querySelectorAll(group.within)) {
      groupOf.set(container, group);
      watch.observe(container, { childList: true });
      settle(group, container);
    }
  }
}

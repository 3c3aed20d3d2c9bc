// What the build makes of the registry of tools (js/registry.js): each tool's sidebar entry, and the
// files of its own that the page is built from. A tool that lacks one stops the build with its name.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const app = (path) => fileURLToPath(new URL(path, import.meta.url));

// The files a tool brings, by what they are.
export const toolFiles = (tool) => ({
  section: app(`sections/${tool.id}.html`),
  styles: app(`styles/tools/${tool.id}.css`),
  icon: app(`icons/${tool.icon}.svg`),
});

// "<id>: no <kind> (<path>)" for every piece a tool lacks: its description or a file.
export function missingPieces(tools) {
  const missing = [];
  for (const tool of tools) {
    for (const field of ['id', 'title', 'blurb', 'icon']) {
      if (typeof tool[field] !== 'string' || !tool[field]) missing.push(`${tool.id ?? '?'}: no ${field}`);
    }
    for (const op of ['bind', 'render', 'stop']) {
      if (typeof tool[op] !== 'function') missing.push(`${tool.id ?? '?'}: no ${op}()`);
    }
    if (typeof tool.id !== 'string') continue;
    const files = toolFiles(tool);
    for (const [kind, path] of Object.entries(files)) {
      if (!existsSync(path)) missing.push(`${tool.id}: no ${kind} (${path})`);
    }
    // What the frame finds in them: the section by its id, the tint of the sidebar entry.
    if (existsSync(files.section) && !new RegExp(`<section[^>]*\\sid="tab-${tool.id}"`).test(readFileSync(files.section, 'utf8')))
      missing.push(`${tool.id}: no <section id="tab-${tool.id}"> in ${files.section}`);
    if (existsSync(files.styles) && !readFileSync(files.styles, 'utf8').includes(`.tool[data-tool="${tool.id}"]`))
      missing.push(`${tool.id}: no tint for .tool[data-tool="${tool.id}"] in ${files.styles}`);
  }
  return missing;
}

const escapeHtml = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

// The sidebar entry of a tool: a tab of the tool list, for the section tab-<id>.
export const sidebarEntry = (tool) => `      <div class="tool" data-tool="${tool.id}" id="tool-${tool.id}" role="tab"`
  + ` aria-controls="tab-${tool.id}" aria-selected="false" tabindex="-1">`
  + `<span class="ticon"><i class="sfi sfi-${tool.icon}"></i></span>`
  + `<span class="tx"><span class="tt">${escapeHtml(tool.title)}</span><span class="td">${escapeHtml(tool.blurb)}</span></span></div>`;

// The symbols, one mask class per drawing in icons/: sfi-<name>.
export const iconClasses = () => readdirSync(app('icons'))
  .filter((name) => name.endsWith('.svg'))
  .sort()
  .map((name) => {
    const icon = name.slice(0, -'.svg'.length);
    return `.sfi-${icon} { -webkit-mask-image: url(../icons/${name}); mask-image: url(../icons/${name}); }`;
  })
  .join('\n');

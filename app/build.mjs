// Bundles the page into one self-contained index.html: markup, styles, icons, script and engine inline.
//
//   node app/build.mjs --out build/page/index.html [--wasm engine.wasm] [--dev-out build/page-dev/index.html]
//
// The dev page carries the same markup but loads the unbundled modules from /app/, so browser tests
// can import a module and reach the very instance the page runs.
// Build-time configuration comes from the environment: ORLENNA_DONATE_URL, ORLENNA_STATS_SRC,
// ORLENNA_STATS_ID, ORLENNA_STATS_SRI.
import { build } from 'esbuild';
import { readFile, writeFile, mkdir, access } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { privacyLine, statsTag } from './stats-tag.mjs';
import { applyFieldLimits } from './field-limits.mjs';
import { TOOLS } from './js/registry.js';
import { iconClasses, missingPieces, sidebarEntry, toolFiles } from './tool-pieces.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { values: args } = parseArgs({
  options: { out: { type: 'string' }, wasm: { type: 'string' }, 'dev-out': { type: 'string' } },
});
if (!args.out) {
  console.error('usage: build.mjs --out FILE [--wasm FILE] [--dev-out FILE]');
  process.exit(2);
}

const config = {
  donateUrl: process.env.ORLENNA_DONATE_URL || 'https://buymeacoffee.com/quorbit',
  statsSrc: process.env.ORLENNA_STATS_SRC ?? '',
  statsId: process.env.ORLENNA_STATS_ID ?? '',
  statsSri: process.env.ORLENNA_STATS_SRI ?? '',
};

const missing = missingPieces(TOOLS);
if (missing.length) {
  console.error(`build: a registered tool lacks a piece:\n  ${missing.join('\n  ')}`);
  process.exit(1);
}

const exists = (p) => access(p).then(() => true, () => false);
const escapeAttr = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
// Text inside an inline <script> must not close it early.
const inlineScript = (js) => js.replace(/<\/(script)/gi, '<\\/$1');

async function bundleScript() {
  const out = await build({
    entryPoints: [join(here, 'js/main.js')],
    bundle: true,
    format: 'iife',
    target: 'es2020',
    minify: true,
    legalComments: 'none',
    write: false,
  });
  return out.outputFiles[0].text;
}

// Style sheets the build writes: "orlenna:tool-styles" imports every tool's own, in the registry's
// order; "orlenna:icon-classes" holds a class for every symbol in icons/.
const GENERATED_STYLES = {
  'orlenna:tool-styles': () => TOOLS.map((tool) => `@import ${JSON.stringify(toolFiles(tool).styles)};`).join('\n'),
  'orlenna:icon-classes': iconClasses,
};

const generatedStyles = {
  name: 'generated-styles',
  setup(bundler) {
    bundler.onResolve({ filter: /^orlenna:/ }, (args) => ({ path: args.path, namespace: 'generated' }));
    bundler.onLoad({ filter: /.*/, namespace: 'generated' }, (args) => ({
      contents: GENERATED_STYLES[args.path](),
      loader: 'css',
      resolveDir: join(here, 'styles'),
    }));
  },
};

async function bundleStyles() {
  const out = await build({
    entryPoints: [join(here, 'styles/main.css')],
    bundle: true,
    minify: true,
    loader: { '.svg': 'dataurl' },
    plugins: [generatedStyles],
    write: false,
  });
  return out.outputFiles[0].text;
}

async function workerText() {
  const worker = join(here, 'worker/engine-worker.js');
  if (!args.wasm || !(await exists(worker))) return '';
  const wasm = await readFile(args.wasm);
  const text = await readFile(worker, 'utf8');
  return text.replace('__ENGINE_WASM_BASE64__', () => wasm.toString('base64'));
}

async function page({ styles, script, worker }) {
  let html = await readFile(join(here, 'index.html'), 'utf8');
  // The tools' sidebar entries and sections, in the registry's order.
  html = html.replace('<!-- @tools -->', () => TOOLS.map(sidebarEntry).join('\n'));
  html = html.replace('<!-- @sections -->', () => TOOLS.map((tool) => `<!-- @section ${tool.id} -->`).join('\n'));
  // Sections may include smaller parts of their own (the Tempo section holds the detection panel).
  for (let match; (match = html.match(/<!-- @section ([\w-]+) -->/)); ) {
    const text = await readFile(join(here, 'sections', `${match[1]}.html`), 'utf8');
    html = html.replace(match[0], () => text.trimEnd());
  }
  const replacements = {
    '<!-- @stats -->': statsTag(config),
    '<!-- @privacy -->': privacyLine(config),
    '<!-- @styles -->': styles,
    '<!-- @worker -->': `<script type="text/plain" id="bpm-worker">${inlineScript(worker)}</script>`,
    '<!-- @script -->': script,
    '@DONATE_URL@': escapeAttr(config.donateUrl),
  };
  html = applyFieldLimits(html);
  for (const [marker, text] of Object.entries(replacements)) html = html.replace(marker, () => text);
  return html;
}

async function write(file, text) {
  await mkdir(dirname(file), { recursive: true });
  await writeFile(file, text);
}

const [script, styles, worker] = await Promise.all([bundleScript(), bundleStyles(), workerText()]);
await write(args.out, await page({
  styles: `<style>${styles}</style>`,
  script: `<script>${inlineScript(script)}</script>`,
  worker,
}));
// The dev page has the same styles; only its script is left as modules.
if (args['dev-out']) {
  await write(args['dev-out'], await page({
    styles: `<style>${styles}</style>`,
    script: '<script type="module" src="/app/js/main.js"></script>',
    worker,
  }));
}

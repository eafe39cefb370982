// The browser version's figures: what the page downloads (raw and gzip,
// per file and in all), the time from navigation to the first frame in
// headless chromium beside the same page with an empty program (its
// floor), and the page's CPU while the game waits at a prompt.
//   node bench/web_figures.mjs [RUNS] [--tables FOLDER]    (after bash web/build.sh)
// With --tables, the figures also go into FOLDER/site.md and FOLDER/start.md,
// the tables of docs/performance.md, once the whole run is done
// (bench/web_figures.sh puts them there). Reports only; never fails on a figure.
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, launchBrowser, siteDir, startServer, waitForWaits } from '../tests/web/support.mjs';

const args = process.argv.slice(2);
const tablesAt = args.indexOf('--tables');
const tablesFolder = tablesAt >= 0 ? args.splice(tablesAt, 2)[1] : null;
if (tablesAt >= 0 && !tablesFolder) throw new Error('usage: node bench/web_figures.mjs [RUNS] [--tables FOLDER]');
const runs = Number(args[0] || 15);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Bytes of every file of the site.
console.log('file                 raw bytes   gzip -9');
let raw = 0;
let packed = 0;
const sizes = [];
for (const name of readdirSync(siteDir).sort()) {
  const file = join(siteDir, name);
  if (!statSync(file).isFile()) continue;
  const bytes = readFileSync(file);
  const gzip = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  packed += gzip;
  sizes.push({ name, raw: bytes.length, gzip });
  console.log(`${name.padEnd(20)} ${String(bytes.length).padStart(9)} ${String(gzip).padStart(9)}`);
}
console.log(`${'all'.padEnd(20)} ${String(raw).padStart(9)} ${String(packed).padStart(9)}`);

// The same page with the empty program in place of the game.
const emptySite = mkdtempSync(join(tmpdir(), 'zelmor-empty-site-'));
cpSync(siteDir, emptySite, { recursive: true });
for (const name of ['zelmor.js', 'zelmor.wasm']) cpSync(join(buildDir, 'wasm', 'empty', name), join(emptySite, name));

const browser = await launchBrowser();
try {
  // Each load in a fresh context, so nothing comes from a cache.
  async function firstFrames(root) {
    const server = await startServer(root);
    const times = [];
    try {
      for (let i = 0; i < runs + 1; ++i) {
        const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
        const page = await context.newPage();
        await page.goto(server.url);
        await page.waitForFunction(() => window.zelmorPage && window.zelmorPage.firstFrame !== null);
        const ms = await page.evaluate(() => window.zelmorPage.firstFrame);
        if (i > 0) times.push(ms);  // the first load also warms chromium itself
        await context.close();
      }
    } finally {
      await server.close();
    }
    return times;
  }
  const game = await firstFrames(siteDir);
  const empty = await firstFrames(emptySite);
  console.log(`\nnavigation to first frame, median of ${runs} (min-max):`);
  console.log(`  the game            ${median(game).toFixed(1)} ms (${Math.min(...game).toFixed(1)}-${Math.max(...game).toFixed(1)})`);
  console.log(`  the empty program   ${median(empty).toFixed(1)} ms (${Math.min(...empty).toFixed(1)}-${Math.max(...empty).toFixed(1)})`);

  // CPU of the page's main thread while the title waits for a key.
  const server = await startServer(siteDir);
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    const session = await context.newCDPSession(page);
    await session.send('Performance.enable');
    await page.goto(server.url);
    await waitForWaits(page, 1);
    await page.waitForTimeout(500);
    const metric = async () => {
      const { metrics } = await session.send('Performance.getMetrics');
      const get = (name) => metrics.find((m) => m.name === name).value;
      return { task: get('TaskDuration'), script: get('ScriptDuration'), at: get('Timestamp') };
    };
    const start = await metric();
    await page.waitForTimeout(10000);
    const end = await metric();
    const wall = end.at - start.at;
    const waits = await page.evaluate(() => window.zelmorPage.waits.length);
    console.log(`\nwhile waiting at the title for ${wall.toFixed(1)} s (waits reached: ${waits}):`);
    console.log(`  main-thread tasks   ${((end.task - start.task) * 1000).toFixed(2)} ms, ${(100 * (end.task - start.task) / wall).toFixed(3)} % of the time`);
    console.log(`  script              ${((end.script - start.script) * 1000).toFixed(2)} ms`);
    await context.close();
    if (tablesFolder) {
      writeTables(tablesFolder, { game, empty, wall, task: end.task - start.task, script: end.script - start.script });
    }
  } finally {
    await server.close();
  }
} finally {
  await browser.close();
  rmSync(emptySite, { recursive: true, force: true });
}

// The tables of docs/performance.md, from the figures above.
function writeTables(folder, { game, empty, wall, task, script }) {
  const what = {
    'index.html': 'the page and its style',
    'zelmor.js': "the module's loader and the page's script",
    'zelmor.wasm': 'the game',
    'zelpic.bgi': 'the map picture',
    'manifest.webmanifest': "the web app's manifest",
    'service-worker.js': 'the worker that keeps the site for playing offline',
  };
  // What the page itself fetches to play: all but the larger icons, the
  // manifest and the worker, which the browser fetches for the app, and
  // the screenshots, which only its install dialog fetches.
  const toPlay = ['index.html', 'zelmor.js', 'zelmor.wasm', 'zelpic.bgi', 'icon-48.png'];
  const count = (n) => n.toLocaleString('en');
  const total = (list) => list.reduce((sum, f) => ({ raw: sum.raw + f.raw, gzip: sum.gzip + f.gzip }), { raw: 0, gzip: 0 });
  const played = total(sizes.filter((f) => toPlay.includes(f.name)));
  const all = total(sizes);
  const site = [
    `Measured ${new Date().toISOString().slice(0, 10)}: each file's bytes, and its bytes under gzip -9.`,
    '',
    '| File of the site | Bytes | gzip -9 |',
    '|---|---|---|',
    ...sizes.map((f) => `| \`${f.name}\`${what[f.name] ? ` (${what[f.name]})` : f.name.startsWith('icon-') ? ' (an icon)'
      : f.name.startsWith('screenshot-') ? " (a screenshot for the browser's install dialog)" : ''} | ${count(f.raw)} | ${count(f.gzip)} |`),
    `| what the page fetches to play (${toPlay.map((n) => `\`${n}\``).join(', ')}) | ${count(played.raw)} | ${count(played.gzip)} |`,
    `| all | ${count(all.raw)} | ${count(all.gzip)} |`,
  ];
  const ms = (v) => `${v.toFixed(0)} ms`;
  const spread = (list) => `${ms(median(list))} (${Math.min(...list).toFixed(0)}–${Math.max(...list).toFixed(0)})`;
  const start = [
    `Headless Chromium, a server on 127.0.0.1, each load in a fresh browser context so that nothing comes from a cache; medians of ${runs} loads (least–most).`,
    '',
    `| | Navigation to the first frame | CPU while the title waits (${wall.toFixed(0)} s) |`,
    '|---|---|---|',
    `| the game's page | ${spread(game)} | ${(task * 1000).toFixed(1)} ms of browser tasks (${(100 * task / wall).toFixed(2)} %), ${(script * 1000).toFixed(1)} ms of script |`,
    `| the same page with an empty program (the floor) | ${spread(empty)} | – |`,
  ];
  writeFileSync(join(folder, 'site.md'), site.join('\n') + '\n');
  writeFileSync(join(folder, 'start.md'), start.join('\n') + '\n');
}

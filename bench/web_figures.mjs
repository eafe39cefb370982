// The browser version's figures: what the page downloads (raw and gzip,
// per file and in all), the time from navigation to the first frame in
// headless chromium beside the same page with an empty program (its
// floor), and the page's CPU while the game waits at a prompt.
//   node bench/web_figures.mjs [RUNS]      (after bash web/build.sh)
// Reports only; never fails on a figure.
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, launchBrowser, siteDir, startServer, waitForWaits } from '../tests/web/support.mjs';

const runs = Number(process.argv[2] || 15);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Bytes of every file of the site.
console.log('file                 raw bytes   gzip -9');
let raw = 0;
let packed = 0;
for (const name of readdirSync(siteDir).sort()) {
  const file = join(siteDir, name);
  if (!statSync(file).isFile()) continue;
  const bytes = readFileSync(file);
  const gzip = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  packed += gzip;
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
  } finally {
    await server.close();
  }
} finally {
  await browser.close();
  rmSync(emptySite, { recursive: true, force: true });
}

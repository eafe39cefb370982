// The browser version's figures: what the page downloads (raw and gzip,
// per file and in all); the time from navigation to the first frame shown
// (the end of the browser's rendering after the first draw) in headless
// chromium, beside the same page with an empty program and a page that
// only shows a blank canvas drawn once (the floor), on the local server and
// under an emulated slow network, with the CPU also slowed 4 and 6 times; the page's CPU while
// the game waits at a prompt; and the renderer's memory over restarts by
// Play again.
//   node bench/web_figures.mjs [RUNS] [--tables FOLDER]    (after bash web/build.sh)
// With --tables, the figures also go into FOLDER/site.md and FOLDER/start.md,
// the tables of docs/performance.md, once the whole run is done
// (bench/web_figures.sh puts them there). Reports only; never fails on a figure.
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { buildDir, launchBrowser, siteDir, startServer, waitForEnd, waitForWaits } from '../tests/web/support.mjs';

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
  // Each load in a fresh context, so nothing comes from a cache; the three
  // pages in turn, run after run, so that the machine's changes of pace
  // fall on all three alike.
  // Under a condition (below), the network and the CPU slowed by Chromium's
  // own emulation, set before the navigation. The files go out as
  // web/nginx.conf has them served: the page, the scripts, the program and
  // the picture under gzip (level 9) when the browser takes it, the rest as
  // they are; on a slow line the bytes sent are most of the time.
  async function firstFrames(roots, condition = null) {
    const servers = await Promise.all(roots.map((root) => startServer(root, { answers: gzipAnswers(root) })));
    const times = roots.map(() => []);
    try {
      for (let i = 0; i < runs + 1; ++i) {
        for (const [n, server] of servers.entries()) {
          const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
          const page = await context.newPage();
          if (condition) {
            const session = await context.newCDPSession(page);
            await session.send('Network.enable');
            await session.send('Network.emulateNetworkConditions', {
              offline: false, latency: condition.latencyMs,
              downloadThroughput: condition.downMbits * 1e6 / 8, uploadThroughput: condition.upMbits * 1e6 / 8 });
            if (condition.cpu > 1) await session.send('Emulation.setCPUThrottlingRate', { rate: condition.cpu });
          }
          // Nothing is asked of the page until it has long shown its frame:
          // Playwright's first question injects a script of its own, which
          // would run in the middle of the page's start.
          await page.goto(server.url);
          await new Promise((ok) => setTimeout(ok, 500));
          await page.waitForFunction(() => window.zelmorPage && window.zelmorPage.firstShown !== null);
          const ms = await page.evaluate(() => window.zelmorPage.firstShown);
          if (i > 0) times[n].push(ms);  // the first round also warms chromium itself
          await context.close();
        }
      }
    } finally {
      await Promise.all(servers.map((server) => server.close()));
    }
    return times;
  }
  const pages = [siteDir, emptySite, join(new URL('.', import.meta.url).pathname, 'blank_page')];
  const [game, empty, blank] = await firstFrames(pages);
  const spreadOf = (list) => `${median(list).toFixed(1)} ms (${Math.min(...list).toFixed(1)}-${Math.max(...list).toFixed(1)})`;
  console.log(`\nnavigation to the first frame shown, median of ${runs} interleaved (min-max):`);
  console.log(`  the game            ${spreadOf(game)}, x${(median(game) / median(blank)).toFixed(2)} the blank canvas`);
  console.log(`  the empty program   ${spreadOf(empty)}`);
  console.log(`  a blank canvas      ${spreadOf(blank)} (the floor)`);

  // The same on a slow network, a phone's on a poor line (1.6 Mbit/s down,
  // 750 kbit/s up, 150 ms round trip), alone and with the CPU slowed 4 and
  // 6 times: the title needs the program, never the picture, so the floor
  // stays the blank page under the same condition.
  const slowNetwork = { latencyMs: 150, downMbits: 1.6, upMbits: 0.75 };
  const conditions = [
    { what: '1.6 Mbit/s, 150 ms round trip', ...slowNetwork, cpu: 1 },
    { what: 'the same network, the CPU 4× slower', ...slowNetwork, cpu: 4 },
    { what: 'the same network, the CPU 6× slower', ...slowNetwork, cpu: 6 },
  ];
  for (const condition of conditions) {
    const [slowGame, slowEmpty, slowBlank] = await firstFrames(pages, condition);
    Object.assign(condition, { game: slowGame, empty: slowEmpty, blank: slowBlank });
    console.log(`\nthe same under ${condition.what}:`);
    console.log(`  the game            ${spreadOf(slowGame)}, x${(median(slowGame) / median(slowBlank)).toFixed(2)} the blank canvas`);
    console.log(`  the empty program   ${spreadOf(slowEmpty)}`);
    console.log(`  a blank canvas      ${spreadOf(slowBlank)} (the floor)`);
  }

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
    const growth = await restartGrowth(server.url);
    if (tablesFolder) {
      writeTables(tablesFolder, { game, empty, blank, conditions, wall, task: end.task - start.task,
                                  script: end.script - start.script, growth });
    }
  } finally {
    await server.close();
  }
} finally {
  await browser.close();
  rmSync(emptySite, { recursive: true, force: true });
}

// The memory of the page's renderer process after the first game and
// after each ten restarts by Play again, each after a garbage collection:
// its anonymous memory (what the page's heaps, the programs' memories and
// the canvas hold; from /proc's smaps_rollup), and its proportional set
// size, which also counts the pages of Chromium's own code that a restart
// is the first to run. The renderer is told from the browser's others as
// the one whose memory grows when the page takes 64 MB more. A game here: the title and the instructions closed, one
// answer, then ESC at the next question and at its score.
async function restartGrowth(url, restarts = 30) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, serviceWorkers: 'block' });
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  const browserSession = await browser.newBrowserCDPSession();
  const rollup = (pid, field) => {
    try {
      return Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1])
        / 1024;
    } catch (error) {
      return NaN;
    }
  };
  const pss = (pid) => rollup(pid, 'Pss');
  const memory = (pid) => ({ anonymous: rollup(pid, 'Anonymous'), pss: pss(pid) });
  const renderers = async () => (await browserSession.send('SystemInfo.getProcessInfo')).processInfo
    .filter((p) => p.type === 'renderer').map((p) => p.id);
  const collected = async () => {
    for (let i = 0; i < 3; ++i) {
      await session.send('HeapProfiler.collectGarbage');
      await page.waitForTimeout(100);
    }
  };
  const playOne = async () => {
    for (const key of ['x', 'x', 'a']) {
      const waits = await page.evaluate(() => window.zelmorPage.waits.length);
      await page.keyboard.press(key);
      await waitForWaits(page, waits + 1);
    }
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await waitForEnd(page);
  };
  try {
    await page.goto(url);
    await waitForWaits(page, 1);
    const before = Object.fromEntries((await renderers()).map((pid) => [pid, pss(pid)]));
    await page.evaluate(() => { window.zelmorBallast = new Uint8Array(64 << 20).fill(1); });
    const pid = (await renderers()).find((id) => pss(id) - (before[id] ?? Infinity) > 48);
    await page.evaluate(() => { delete window.zelmorBallast; });
    if (pid === undefined) throw new Error('the page\'s renderer process was not found');
    await playOne();
    await collected();
    const after = [memory(pid)];
    for (let i = 1; i <= restarts; ++i) {
      await page.click('#again');
      await waitForWaits(page, 1);
      await playOne();
      if (i % 10 === 0) {
        await collected();
        after.push(memory(pid));
      }
    }
    const change = (now, then) => `${now - then >= 0 ? '+' : ''}${(now - then).toFixed(1)}`;
    console.log(`\nthe renderer's memory after a garbage collection, MB:   anonymous        PSS`);
    console.log(`  after the first game                       ${after[0].anonymous.toFixed(1).padStart(6)}     ${after[0].pss.toFixed(1).padStart(6)}`);
    for (let i = 1; i < after.length; ++i) {
      console.log(`  after ${String(i * 10).padStart(2)} restarts                         ${after[i].anonymous.toFixed(1).padStart(6)} (${change(after[i].anonymous, after[0].anonymous)}) ${after[i].pss.toFixed(1).padStart(6)} (${change(after[i].pss, after[0].pss)})`);
    }
    return { restarts, after };
  } finally {
    await context.close();
  }
}

// Answers for startServer that send root's page, scripts, program and
// picture compressed, as web/nginx.conf does, to a browser that takes gzip.
function gzipAnswers(root) {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
                  '.wasm': 'application/wasm', '.bgi': 'application/octet-stream' };
  const answers = {};
  for (const name of readdirSync(root)) {
    const type = types[extname(name)];
    const file = join(root, name);
    if (!type || !statSync(file).isFile()) continue;
    const raw = readFileSync(file);
    const packed = gzipSync(raw, { level: 9 });
    const answer = (request, response) => {
      const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
      response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding',
                                ...(gzip ? { 'Content-Encoding': 'gzip' } : {}) });
      response.end(gzip ? packed : raw);
    };
    answers['/' + name] = answer;
    if (name === 'index.html') answers['/'] = answer;
  }
  return answers;
}

// The tables of docs/performance.md, from the figures above.
function writeTables(folder, { game, empty, blank, conditions, wall, task, script, growth }) {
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
    `Headless Chromium, a server on 127.0.0.1 that compresses as web/nginx.conf has it, each load in a fresh browser context so that nothing comes from a cache, the three pages in turn; medians of ${runs} loads of each (least–most).`,
    '',
    `| | Navigation to the first frame shown | CPU while the title waits (${wall.toFixed(0)} s) |`,
    '|---|---|---|',
    `| the game's page | ${spread(game)}, ×${(median(game) / median(blank)).toFixed(2)} the blank canvas | ${(task * 1000).toFixed(1)} ms of browser tasks (${(100 * task / wall).toFixed(2)} %), ${(script * 1000).toFixed(1)} ms of script |`,
    `| the same page with an empty program | ${spread(empty)} | – |`,
    `| a page that shows a blank canvas drawn once by a script file of its own (the floor) | ${spread(blank)} | – |`,
    '',
    'The title, the first frame shown, under Chromium\'s emulation of a slow network (and a slower CPU), each ratio'
      + ' against the blank canvas under the same condition; the same loads, medians of the same count.',
    '',
    `| | ${conditions.map((c) => c.what).join(' | ')} |`,
    `|---|${conditions.map(() => '---|').join('')}`,
    `| the game's page | ${conditions.map((c) => `${spread(c.game)}, ×${(median(c.game) / median(c.blank)).toFixed(2)}`).join(' | ')} |`,
    `| the same page with an empty program | ${conditions.map((c) => spread(c.empty)).join(' | ')} |`,
    `| a blank canvas drawn once by a script file of its own (the floor) | ${conditions.map((c) => spread(c.blank)).join(' | ')} |`,
    '',
    `The renderer's memory after a garbage collection over ${growth.restarts} restarts by Play again, each game one answer and ESC, `
      + 'its anonymous memory (and its PSS, which also counts the pages of Chromium\'s own code a restart first runs): '
      + growth.after.map((mb, i) => `${mb.anonymous.toFixed(1)} MB (${mb.pss.toFixed(1)})`
        + (i === 0 ? ' after the first game' : ` after ${i * 10}`)).join(', ')
      + `; ${(growth.after.at(-1).anonymous - growth.after[0].anonymous) >= 0 ? '+' : ''}`
      + `${(growth.after.at(-1).anonymous - growth.after[0].anonymous).toFixed(1)} MB of anonymous memory in all.`,
  ];
  writeFileSync(join(folder, 'site.md'), site.join('\n') + '\n');
  writeFileSync(join(folder, 'start.md'), start.join('\n') + '\n');
}

// The site served by Debian's nginx with web/nginx.conf, as a school's
// server would serve it: in a folder below the root, the game played and
// kept by its service worker, shown in an iframe of another site, every
// file with its type and headers, and the page, the program and the
// picture compressed on the way, counted at the server (its access log
// holds the bytes it sent for every request, the worker's too).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  writeFileSync } from 'node:fs';
import { get } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { after, before, test } from 'node:test';
import { launchBrowser, openPage, playToFirstQuestion, replay, siteDir, startServer, visit } from './support.mjs';

const nginx = process.env.NGINX || '/usr/sbin/nginx';
const include = resolve(new URL('.', import.meta.url).pathname, '../../web/nginx.conf');
const folderPath = '/school/zelmor/';
const types = {
  'index.html': 'text/html; charset=utf-8', 'zelmor.js': 'text/javascript; charset=utf-8',
  'zelmor.wasm': 'application/wasm', 'zelpic.bgi': 'application/octet-stream',
  'manifest.webmanifest': 'application/manifest+json; charset=utf-8', 'service-worker.js':
  'text/javascript; charset=utf-8', 'icon-48.png': 'image/png', 'icon-192.png': 'image/png',
  'icon-480.png': 'image/png', 'icon-512.png': 'image/png', 'icon-maskable-512.png': 'image/png',
  'screenshot-wide.png': 'image/png', 'screenshot-narrow.png': 'image/png',
};
const compressed = ['index.html', 'zelmor.js', 'service-worker.js', 'zelmor.wasm', 'zelpic.bgi'];
// Files a school may keep beside the game: each is served with the type of
// the server's own list (compressed when it is text), and a name with a
// dot in front, a folder's or a file's, is never served.
const repeated = (line) => `${line}\n`.repeat(40);
const besides = [
  { name: 'notes.txt', body: repeated('Read the map before the quiz.'), type: 'text/plain', encoding: 'gzip' },
  { name: 'answers.json', body: `[${repeated('"a",').slice(0, -2)}]`, type: 'application/json', encoding: 'gzip' },
  { name: 'key.svg', body: `<svg xmlns="http://www.w3.org/2000/svg">${repeated('<rect width="1" height="1"/>')}</svg>`,
    type: 'image/svg+xml', encoding: 'gzip' },
  { name: 'pupils.zip', body: Buffer.alloc(4096, 7), type: 'application/zip' },
  { name: '.htpasswd', body: 'teacher:$apr1$salt$0123456789abcdefghijkl\n', status: 403 },
  { name: '.git/config', body: repeated('[core]'), status: 403 },
];

// A port of 127.0.0.1 that is free now.
function freePort() {
  return new Promise((ok, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => ok(port));
    });
  });
}

// nginx in the foreground with a configuration and paths of its own in
// folder, the site copied below its root; its workers run as www-data
// when the tests run as root, so the copy is readable to all.
async function startNginx(folder) {
  assert.ok(existsSync(nginx), `${nginx} is missing: bash setup.sh test installs Debian's nginx`);
  const site = join(folder, 'www', ...folderPath.split('/').filter(Boolean));
  mkdirSync(site, { recursive: true });
  cpSync(siteDir, site, { recursive: true });
  for (let at = site; at !== folder; at = resolve(at, '..')) chmodSync(at, 0o755);
  chmodSync(folder, 0o755);
  for (const { name, body } of besides) {
    mkdirSync(join(site, name, '..'), { recursive: true });
    writeFileSync(join(site, name), body);
  }
  chmodSync(join(site, '.git'), 0o755);
  for (const name of [...readdirSync(site), '.git/config']) {
    if (statSync(join(site, name)).isFile()) chmodSync(join(site, name), 0o644);
  }
  for (let attempt = 0; ; ++attempt) {
    const port = await freePort();
    const paths = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
      .map((kind) => `    ${kind}_temp_path ${join(folder, kind)};`).join('\n');
    writeFileSync(join(folder, 'nginx.conf'), `${process.getuid?.() === 0 ? 'user www-data;\n' : ''}worker_processes 1;
pid ${join(folder, 'nginx.pid')};
error_log stderr;
events { worker_connections 64; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    log_format counted '$request_uri $status $body_bytes_sent $sent_http_content_encoding';
    access_log ${join(folder, 'access.log')} counted;
${paths}
    server {
        listen 127.0.0.1:${port};
        root ${join(folder, 'www')};
        location ${folderPath} {
            include ${include};
        }
    }
}
`);
    const child = spawn(nginx, ['-p', folder, '-c', join(folder, 'nginx.conf'), '-e', 'stderr', '-g', 'daemon off;'],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
    let said = '';
    child.stderr.on('data', (data) => { said += data; });
    const ended = new Promise((ok) => child.once('exit', ok));
    const url = `http://127.0.0.1:${port}${folderPath}`;
    for (let i = 0; i < 200 && child.exitCode === null; ++i) {
      if ((await fetchRaw(url).catch(() => null))?.status === 200) {
        // The configuration as nginx read it: no warning about it either.
        assert.doesNotMatch(said, /\[(warn|error|crit|alert|emerg)\]/);
        // nginx logs a request once its answer is sent, which may be after
        // the probe has read the answer: the probe's line is waited for, so
        // that a test counting the log's lines from now on never counts it.
        const log = join(folder, 'access.log');
        for (let j = 0; j < 100 && !(existsSync(log) && readFileSync(log, 'utf8').includes('\n')); ++j) {
          await new Promise((ok) => setTimeout(ok, 20));
        }
        assert.ok(readFileSync(log, 'utf8').includes('\n'), 'nginx logged the probe');
        return { url, log,
                 stop: async () => { if (child.exitCode === null) child.kill('SIGTERM'); await ended; } };
      }
      await new Promise((ok) => setTimeout(ok, 50));
    }
    if (child.exitCode === null) child.kill('SIGTERM');
    await ended;
    // Another program may have taken the port meanwhile.
    if (attempt < 2 && /Address already in use/.test(said)) continue;
    assert.fail(`nginx did not start: ${said}`);
  }
}

// A GET as a browser asks it, with the body as it came (not decoded).
function fetchRaw(url) {
  return new Promise((ok, fail) => {
    get(url, { headers: { 'Accept-Encoding': 'gzip, deflate, br' } }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => ok({ status: response.statusCode, headers: response.headers,
                                    body: Buffer.concat(parts) }));
      response.on('error', fail);
    }).on('error', fail);
  });
}

let browser;
let folder;
let server;
before(async () => {
  browser = await launchBrowser();
  folder = mkdtempSync(join(tmpdir(), 'zelmor-web-nginx-'));
  server = await startNginx(folder);
});
after(async () => {
  await browser?.close();
  await server?.stop();
  rmSync(folder, { recursive: true, force: true });
});

test('served by nginx with web/nginx.conf: played, kept, framed, its headers, compressed', async () => {
  const expected = await replay('xx');
  // The log's lines of the first visit, played to its first question:
  // from the first after nginx's start (the probe that it answers) on.
  const logLines = () => readFileSync(server.log, 'utf8').split('\n').filter((line) => line).length;
  const visitFrom = logLines();
  let visitTo = 0;
  // Another site that shows the game in an iframe.
  const platform = await startServer(siteDir, { answers: { '/lesson.html': { status: 200,
    body: '<!DOCTYPE html><title>A lesson</title><link rel="icon" href="icon-48.png">'
      + `<iframe src="${server.url}index.html" width="700" height="560"></iframe>` } } });
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await visit(context, server.url);
    await playToFirstQuestion(page, expected);
    visitTo = logLines();
    assert.match(await page.evaluate(() => window.zelmorPage.picture),
                 new RegExp(`: 200 OK, ${statSync(join(siteDir, 'zelpic.bgi')).size} bytes\\.$`));
    assert.deepEqual(await page.evaluate(() => window.zelmorPolicyViolations), []);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller.scriptURL),
                 server.url + 'service-worker.js');
    const lesson = await openPage(context, platform.url + 'lesson.html');
    const frame = lesson.page.frames().find((f) => f.url() === server.url + 'index.html');
    assert.ok(frame, 'the game is shown in the other site\'s iframe');
    await frame.waitForFunction(() => window.zelmorPage && window.zelmorPage.waits.length >= 1);
    assert.deepEqual([...problems, ...lesson.problems], []);
    await context.close();
  } finally {
    expected.cleanup();
    await platform.close();
  }

  // What the server sent the browser, the worker's fetches among it: the
  // page, the program and the picture compressed each time (the bodies'
  // bytes as sent, against the files' sizes).
  const lines = readFileSync(server.log, 'utf8').trim().split('\n').map((line) => {
    const [path, status, sent, encoding] = line.split(' ');
    return { name: path.slice(folderPath.length) || 'index.html', status: Number(status), sent: Number(sent),
             encoding };
  });
  // The whole first visit, the worker's install among it, comes in under
  // 100 KB: the worker takes the files the page fetched from the browser's
  // cache, and what travels is compressed.
  const firstVisit = lines.slice(visitFrom, visitTo);
  assert.ok(firstVisit.some((line) => line.name === 'zelmor.wasm' && line.status === 200), 'the visit is in the log');
  const visitBytes = firstVisit.reduce((sum, line) => sum + line.sent, 0);
  assert.ok(visitBytes < 100_000, `the first visit sent ${visitBytes} bytes: ${JSON.stringify(lines)}`);
  for (const name of compressed) {
    const size = statSync(join(siteDir, name)).size;
    const whole = lines.filter((line) => line.name === name && line.status === 200);
    assert.ok(whole.length >= 1, `${name} was sent: ${JSON.stringify(lines)}`);
    for (const line of whole) {
      assert.equal(line.encoding, 'gzip', name);
      assert.ok(line.sent < 0.8 * size, `${name}: ${line.sent} bytes sent for ${size}`);
    }
  }

  // Every file with its type and the headers a deployment needs.
  for (const [name, type] of Object.entries(types)) {
    const answer = await fetchRaw(server.url + name);
    assert.equal(answer.status, 200, name);
    assert.equal(answer.headers['content-type'], type, name);
    assert.equal(answer.headers['x-content-type-options'], 'nosniff', name);
    assert.equal(answer.headers['cache-control'], 'no-cache', name);
    assert.equal(answer.headers['x-frame-options'], undefined, name);
    const policy = answer.headers['content-security-policy'] ?? '';
    assert.match(policy, /script-src 'self' 'wasm-unsafe-eval';/, name);
    assert.doesNotMatch(policy, /frame-ancestors|'unsafe-eval'|\*/, name);
    assert.equal(answer.headers['referrer-policy'], 'no-referrer', name);
    assert.equal(answer.headers['cross-origin-opener-policy'], 'same-origin', name);
    // Full screen for the page itself; the browser's other powers for nobody.
    const powers = Object.fromEntries((answer.headers['permissions-policy'] ?? '').split(/,\s*/)
      .map((rule) => rule.split('=')));
    assert.equal(powers.fullscreen, '(self)', name);
    for (const power of ['camera', 'microphone', 'geolocation']) assert.equal(powers[power], '()', `${name}: ${power}`);
    if (compressed.includes(name)) {
      assert.equal(answer.headers['content-encoding'], 'gzip', name);
      assert.equal(answer.headers.vary, 'Accept-Encoding', name);
    }
    const body = answer.headers['content-encoding'] === 'gzip' ? gunzipSync(answer.body) : answer.body;
    assert.deepEqual(body, readFileSync(join(siteDir, name)), name);
  }
  for (const { name, body, type, encoding, status = 200 } of besides) {
    const answer = await fetchRaw(server.url + name);
    assert.equal(answer.status, status, name);
    if (status !== 200) continue;
    assert.equal(answer.headers['content-type'], type, name);
    assert.equal(answer.headers['content-encoding'], encoding, name);
    assert.equal(answer.headers['x-content-type-options'], 'nosniff', name);
    const got = encoding === 'gzip' ? gunzipSync(answer.body) : answer.body;
    assert.deepEqual(got, Buffer.from(body), name);
  }
});

// Serves a folder (the built site) on 127.0.0.1 at a port the system picks,
// as web/nginx.conf has a server serve it: the site's types, the page, the
// scripts, the program and the picture compressed with gzip at level 9
// when the browser takes it (with Vary), no-cache, nosniff, the page's
// policy as a header, and its referrer, permissions and opener policies. So Lighthouse scores the site as it is meant to be
// deployed, not a server that leaves out compression or types.
//   node serve.mjs FOLDER URL_FILE
// writes the site's address into URL_FILE once it listens, and serves
// until it is stopped.
import { existsSync, readFileSync, renameSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

const [folder, urlFile] = process.argv.slice(2);
if (!folder || !urlFile || !existsSync(folder) || !statSync(folder).isDirectory()) {
  console.error('usage: node serve.mjs FOLDER URL_FILE (FOLDER a folder)');
  process.exit(2);
}
const root = resolve(folder);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.png': 'image/png',
  '.bgi': 'application/octet-stream',
};
const compressed = new Set(['.html', '.js', '.wasm', '.webmanifest', '.bgi']);
const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
  + "img-src 'self'; connect-src 'self'; worker-src 'self'; manifest-src 'self'; object-src 'none'; "
  + "base-uri 'none'; form-action 'none'";

const server = createServer((request, response) => {
  const headers = { 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff',
                    'Content-Security-Policy': policy, 'Referrer-Policy': 'no-referrer',
                    'Permissions-Policy': 'fullscreen=(self), camera=(), microphone=(), geolocation=(), payment=(), usb=()',
                    'Cross-Origin-Opener-Policy': 'same-origin' };
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { ...headers, 'Content-Type': 'text/plain', Allow: 'GET, HEAD' });
    response.end('only GET and HEAD\n');
    return;
  }
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  } catch {
    path = '';
  }
  const inside = path.startsWith('/') ? path.slice(1) || 'index.html' : '';
  const file = inside && normalize(join(root, inside));
  if (!file || !file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
    response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' });
    response.end('not found\n');
    return;
  }
  let body = readFileSync(file);
  const type = extname(file);
  headers['Content-Type'] = types[type] || 'application/octet-stream';
  if (compressed.has(type)) {
    headers.Vary = 'Accept-Encoding';
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = gzipSync(body, { level: 9 });
      headers['Content-Encoding'] = 'gzip';
    }
  }
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
});

server.listen(0, '127.0.0.1', () => {
  // Written whole, then renamed, so the script never reads half an address.
  writeFileSync(`${urlFile}.partial`, `http://127.0.0.1:${server.address().port}/\n`);
  renameSync(`${urlFile}.partial`, urlFile);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));

// Makes the module's script (zelmor.js: Emscripten's loader and the page's
// own scripts appended to it) as small as it can be sent: Debian's terser
// (node-terser) takes out its comments and spaces, and shortens its local
// names, never a property's, so that the page, the module and the learning
// platform's API meet under the names they had. On a slow line the script
// travels beside the program before the title, so every byte of it counts.
// SCRIPT is replaced only once written whole, with its mode; a script terser
// cannot read stops the build with terser's own words.
//   node minify_script.cjs SCRIPT
// (terser is found through NODE_PATH, as Emscripten finds its own tools.)
'use strict';
const { chmodSync, readFileSync, renameSync, statSync, unlinkSync, writeFileSync } = require('node:fs');

function fail(text) {
  process.stderr.write(`minify_script.cjs: ${text}\n`);
  process.exit(1);
}

async function main() {
  if (process.argv.length !== 3) {
    process.stderr.write('usage: node minify_script.cjs SCRIPT\n');
    process.exit(2);
  }
  const script = process.argv[2];
  let terser;
  try {
    terser = require('terser');
  } catch (error) {
    fail(`terser is needed (Debian's node-terser), found through NODE_PATH: ${error.message}`);
  }
  let source;
  try {
    source = readFileSync(script, 'utf8');
  } catch (error) {
    fail(`cannot read ${script}: ${error.message}`);
  }
  let result;
  try {
    // Top-level names stay: the page's script calls the module's factory,
    // createZelmor, and the learning platform's side by its name.
    result = await terser.minify(source, { compress: { passes: 2 }, mangle: true, toplevel: false });
  } catch (error) {
    fail(`${script}: ${error.message}${error.line ? ` (line ${error.line}, column ${error.col})` : ''}`);
  }
  const partial = `${script}.partial`;
  try {
    writeFileSync(partial, result.code + '\n');
    chmodSync(partial, statSync(script).mode & 0o7777);
    renameSync(partial, script);
  } catch (error) {
    try { unlinkSync(partial); } catch (ignored) { /* not written */ }
    fail(`cannot write ${script}: ${error.message}`);
  }
}

main();

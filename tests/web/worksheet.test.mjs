// The worksheet and its answer key, printed through the browser's own print
// (page.pdf) on A4 and on Letter, and read back from the PDF with
// poppler-utils: two pages of the size asked; on the first only the title,
// the lines for a name and a date and the map, the map the one image of the
// sheet, at a whole factor of the game's 640 x 388 pixels, each pixel the
// grey of the game's colour and drawn unsmoothed; on the second only the
// questions, every one with its four options in the order the game asks
// them and a box drawn before each option; in the answer key the game's
// right answer ticked in each question, in the worksheet no box. Nothing on
// either page has a colour (a grey printer loses nothing) and every word is
// dark on white. Each is checked against zelmor-replay's trace and shots of
// a whole game over the same picture.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage, readIndexedPng, replay, siteDir, startServer, waitForEnd, waitForWaits }
  from './support.mjs';

// A whole game answered a every time: the trace names each question's
// text, its options and its right letter.
const keys = 'xx' + 'a'.repeat(21) + 'xn';

function questionsOf(events) {
  const asked = [];
  let question = '';
  let options = '';
  for (const event of events) {
    let m;
    if ((m = /^text 0 390 15 \d+ \d+ (.*)$/.exec(event))) question = m[1];
    else if ((m = /^text 0 410 15 \d+ \d+ (.*)$/.exec(event))) options = m[1];
    else if ((m = /^question (\d+)$/.exec(event))) asked.push({ number: Number(m[1]), question, options });
    else if ((m = /^answer (\d+) . (.)$/.exec(event))) asked[Number(m[1]) - 1].right = m[2];
  }
  return asked;
}

const spaced = (text) => text.trim().replace(/\s+/g, ' ');

// "(a)Oxville (b)Dogville ..." as the sheet writes it: "a) Oxville", ...
function optionTexts(line) {
  return [...line.matchAll(/\(([a-d])\)\s*(.*?)\s*(?=\([a-d]\)|$)/g)].map(([, letter, text]) => spaced(`${letter}) ${text}`));
}

const grey = (r, g, b) => Math.round(0.299 * r + 0.587 * g + 0.114 * b);

// ---- The PDF read back with poppler-utils ----

// One of poppler-utils' programs on the file, its arguments as given (no
// shell), its standard output as text.
function poppler(program, args) {
  try {
    return execFileSync(program, args, { encoding: 'utf8', maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    if (error.code === 'ENOENT') throw new Error(`${program} is missing: install poppler-utils`);
    throw new Error(`${program} ${args.join(' ')} failed: ${error.stderr || error.message}`);
  }
}

// A binary PPM (P6) or PGM (P5) file, as pdfimages and pdftoppm write them.
function readPnm(file) {
  const bytes = readFileSync(file);
  const fields = [];
  let at = 0;
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at += 1;
    if (bytes[at] === 0x23) { while (bytes[at] !== 0x0a) at += 1; continue; }
    const start = at;
    while (at < bytes.length && !/\s/.test(String.fromCharCode(bytes[at]))) at += 1;
    fields.push(bytes.toString('latin1', start, at));
  }
  at += 1;
  const [magic, width, height, most] = fields;
  const channels = { P5: 1, P6: 3 }[magic];
  assert.ok(channels && most === '255', `${file}: not an 8-bit binary PGM or PPM`);
  const data = bytes.subarray(at, at + Number(width) * Number(height) * channels);
  assert.equal(data.length, Number(width) * Number(height) * channels, `${file} is whole`);
  return { width: Number(width), height: Number(height), channels, data };
}

// The words of page n with their boxes in points from the page's top left
// (pdftotext -bbox), in reading order: line by line, and left to right in
// a line (pdftotext gives them in the order they were drawn).
function wordsOf(pdf, n) {
  const html = poppler('pdftotext', ['-bbox', '-f', String(n), '-l', String(n), pdf, '-']);
  const entity = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)<\/word>/g)]
    .map(([, x0, y0, x1, y1, text]) => ({ x0: Number(x0), y0: Number(y0), x1: Number(x1), y1: Number(y1),
                                         text: text.replace(/&(\w+);/g, (all, name) => entity[name] ?? all) }))
    .sort((a, b) => Math.round(a.y1) - Math.round(b.y1) || a.x0 - b.x0);
}

// What a printed PDF holds, read back as a reader of the paper would:
// each page's size and text, its images, and its pages drawn.
function readPdf(pdf, folder) {
  const info = poppler('pdfinfo', ['-f', '1', '-l', '99', pdf]);
  const sizes = [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map(([, w, h]) => [Number(w), Number(h)]);
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)[1]);
  const texts = [];
  for (let n = 1; n <= pages; n += 1) {
    texts.push(poppler('pdftotext', ['-layout', '-f', String(n), '-l', String(n), pdf, '-']));
  }
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
  const images = poppler('pdfimages', ['-list', pdf]).split('\n').slice(2).filter((line) => line.trim())
    .map((line) => {
      const f = line.trim().split(/\s+/);
      return { page: Number(f[0]), type: f[2], width: Number(f[3]), height: Number(f[4]), interpolated: f[9],
               xPpi: Number(f[12]), yPpi: Number(f[13]) };
    });
  poppler('pdfimages', [pdf, join(folder, 'image')]);
  const imageFiles = readdirSync(folder).filter((name) => name.startsWith('image-')).sort()
    .map((name) => join(folder, name));
  poppler('pdftoppm', ['-r', '72', pdf, join(folder, 'colour')]);
  poppler('pdftoppm', ['-gray', '-r', String(greyDpi), pdf, join(folder, 'grey')]);
  const drawn = (prefix) => readdirSync(folder).filter((name) => name.startsWith(prefix + '-')).sort()
    .map((name) => readPnm(join(folder, name)));
  return { pages, sizes, texts, images, imageFiles, colour: drawn('colour'), grey: drawn('grey') };
}

// The grey drawing's dots to a point: 2 puts four dots across the box's
// border of 0.75 pt and more than twenty across the box.
const greyDpi = 144;
const dot = greyDpi / 72;

// The ink of a grey page in a rectangle of points: the bounds of its dark
// dots in points, and a test of one dot.
function inkIn(page, x0, y0, x1, y1) {
  const dark = (x, y) => page.data[y * page.width + x] < 128;
  let bounds = null;
  for (let y = Math.max(0, Math.floor(y0 * dot)); y < Math.min(page.height, Math.ceil(y1 * dot)); y += 1) {
    for (let x = Math.max(0, Math.floor(x0 * dot)); x < Math.min(page.width, Math.ceil(x1 * dot)); x += 1) {
      if (!dark(x, y)) continue;
      if (!bounds) bounds = { x0: x, y0: y, x1: x, y1: y };
      bounds.x0 = Math.min(bounds.x0, x); bounds.x1 = Math.max(bounds.x1, x);
      bounds.y0 = Math.min(bounds.y0, y); bounds.y1 = Math.max(bounds.y1, y);
    }
  }
  return { bounds, dark };
}

// The box drawn before the option whose letter's word is letter: a square
// outline of 9 pt to 12 pt across just left of it, each side inked along
// nine tenths of its length at least. Whether its inside has ink: the tick.
function boxBefore(page, letter) {
  const middle = (letter.y0 + letter.y1) / 2;
  const { bounds, dark } = inkIn(page, letter.x0 - 16, middle - 7, letter.x0 - 0.5, middle + 7);
  if (!bounds) return null;
  const width = (bounds.x1 - bounds.x0 + 1) / dot;
  const height = (bounds.y1 - bounds.y0 + 1) / dot;
  if (width < 9 || width > 12 || height < 9 || height > 12) return null;
  const inked = (count, at) => { let n = 0; for (let i = 0; i < count; i += 1) n += at(i) ? 1 : 0; return n / count; };
  const across = bounds.x1 - bounds.x0 + 1;
  const down = bounds.y1 - bounds.y0 + 1;
  const sides = [inked(across, (i) => dark(bounds.x0 + i, bounds.y0)), inked(across, (i) => dark(bounds.x0 + i, bounds.y1)),
                 inked(down, (i) => dark(bounds.x0, bounds.y0 + i)), inked(down, (i) => dark(bounds.x1, bounds.y0 + i))];
  if (sides.some((share) => share < 0.9)) return null;
  const border = Math.ceil(1.5 * dot);
  let ticked = false;
  for (let y = bounds.y0 + border; y <= bounds.y1 - border; y += 1) {
    for (let x = bounds.x0 + border; x <= bounds.x1 - border; x += 1) ticked ||= dark(x, y);
  }
  return { ticked };
}

// The second page's text as questions: "N. question" and under it its
// options "a) ...", each with its X when ticked, over one line or more.
function sheetQuestions(text) {
  const questions = [];
  const stray = [];
  for (const line of text.split('\n')) {
    if (!line.trim() || line.trim() === '\f') continue;
    const m = /^\s*(\d+)\.\s+(.*)$/.exec(line);
    if (m) questions.push({ number: Number(m[1]), question: spaced(m[2]), line: '' });
    else if (questions.length) questions.at(-1).line += ' ' + line;
    else stray.push(line);
  }
  for (const one of questions) {
    const marks = [...one.line.matchAll(/(?:^|\s)(X\s+)?([a-d])\)\s(.*?)(?=\s+(?:X\s+)?[a-d]\)\s|\s*$)/g)];
    one.options = marks.map(([, , letter, text]) => spaced(`${letter}) ${text}`));
    one.ticked = marks.filter(([, tick]) => tick).map(([, , letter]) => letter);
    one.rest = spaced(marks.reduce((left, [all]) => left.replace(all, ''), one.line));
  }
  return { questions, stray };
}

const paper = { A4: [595.92, 842.88], Letter: [612, 792] };

describe('the worksheet, printed', () => {
  let server;
  let browser;
  let expected;
  let folder;
  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'zelmor-worksheet-'));
    server = await startServer(siteDir);
    browser = await launchBrowser();
    expected = await replay(keys, { trace: true });
  });
  after(async () => {
    expected?.cleanup();
    await browser?.close();
    await server?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  for (const { name, button, key, ended } of [
    { name: 'the worksheet, at the title: no box ticked', button: '#worksheet', key: false },
    { name: 'the answer key, at the title: the right boxes ticked', button: '#answer-key', key: true },
    { name: 'the answer key, after the game ended by ESC', button: '#answer-key', key: true, ended: true },
  ]) {
    test(name, async () => {
      const asked = questionsOf(expected.events);
      assert.equal(asked.length, 21);
      const shot = readIndexedPng(expected.shots[2]);
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const { page, problems } = await openPage(context, server.url);
      await waitForWaits(page, 1);
      if (ended) {
        await page.keyboard.press('Escape');
        await waitForEnd(page);
      }
      const fetched = [];
      page.on('request', (request) => fetched.push(new URL(request.url()).pathname));
      await page.evaluate(() => { window.print = () => { window.zelmorPrinted = (window.zelmorPrinted || 0) + 1; }; });

      // Each size is printed from the button again: printed, the sheet is
      // put away, and the browser's print after it is the page's own.
      for (const [n, format] of [[1, 'A4'], [2, 'Letter']]) {
        await page.click(button);
        await page.waitForFunction((count) => window.zelmorPrinted === count, n);
        // The PDF and what poppler-utils read from it, in a folder of their own.
        const read = join(folder, `${key ? 'key' : 'sheet'}${ended ? '-ended' : ''}-${format}`);
        mkdirSync(read);
        const pdf = join(read, 'printed.pdf');
        writeFileSync(pdf, await page.pdf({ format }));
        assert.equal(await page.isVisible('#sheet'), false, `the sheet put away after its ${format} print`);
        const printed = readPdf(pdf, read);

        assert.equal(printed.pages, 2, `two ${format} pages`);
        for (const [width, height] of printed.sizes) {
          assert.ok(Math.abs(width - paper[format][0]) < 1 && Math.abs(height - paper[format][1]) < 1,
                    `a ${format} page, not ${width} x ${height} pt`);
        }

        // The first page: the title, the lines for a name and a date, the
        // words of how to answer, and nothing of the game's page.
        assert.deepEqual(printed.texts[0].split('\n').map(spaced).filter((line) => line),
                         [key ? 'Zelmor Map: answer key' : 'Zelmor Map: worksheet', 'Name:', 'Date:',
                          'Answer each question from the map. Tick one box for each question.'],
                         `the words of the first ${format} page`);

        // The map: the sheet's one image, on the first page, the game's
        // picture at a whole factor of its pixels in each direction, the
        // same on both, each pixel a square of the grey of its colour, and
        // drawn unsmoothed, at most as wide as the page.
        assert.equal(printed.images.length, 1, `one image on the ${format} sheet`);
        const [image] = printed.images;
        assert.equal(image.page, 1, 'the map on the first page');
        const factor = image.width / 640;
        assert.ok(Number.isInteger(factor) && factor >= 1, `the map ${image.width} pixels wide, a whole factor of 640`);
        assert.equal(image.height, 388 * factor, `the map ${image.height} pixels high, ${factor} times 388`);
        assert.equal(image.interpolated, 'no', 'the map drawn unsmoothed');
        assert.equal(image.xPpi, image.yPpi, 'the map as wide as high for its pixels');
        assert.ok((image.width / image.xPpi) * 72 <= paper[format][0], 'the map inside the page');
        const map = readPnm(printed.imageFiles[0]);
        assert.deepEqual([map.width, map.height], [image.width, image.height]);
        let faults = 0;
        for (let y = 0; y < map.height && faults < 5; y += 1) {
          for (let x = 0; x < map.width && faults < 5; x += 1) {
            const s = (Math.floor(y / factor) * 640 + Math.floor(x / factor)) * 3;
            const want = grey(shot.rgb[s], shot.rgb[s + 1], shot.rgb[s + 2]);
            const i = (y * map.width + x) * map.channels;
            const got = Array.from(map.data.subarray(i, i + map.channels));
            if (got.some((value) => value !== want)) {
              faults += 1;
              assert.fail(`the map's pixel ${x},${y} is ${got}, not the grey ${want}`);
            }
          }
        }

        // The second page: the questions in the game's order, and nothing
        // else; each question's options in order, in the answer key the
        // game's right one ticked, in the worksheet none.
        const { questions, stray } = sheetQuestions(printed.texts[1]);
        assert.deepEqual(stray, [], `nothing before the questions on the second ${format} page`);
        assert.deepEqual(questions.map((one) => one.number), asked.map((one) => one.number), 'every question, numbered');
        questions.forEach((one, i) => {
          assert.equal(one.question, spaced(asked[i].question), `question ${i + 1}`);
          assert.deepEqual(one.options, optionTexts(asked[i].options), `the options of question ${i + 1}`);
          assert.equal(one.rest, '', `nothing but the options under question ${i + 1}`);
          assert.deepEqual(one.ticked, key ? [asked[i].right] : [], `the ticks of question ${i + 1} on ${format}`);
        });

        // Each option's box, drawn before its letter; its ink inside is the
        // tick the text says.
        const words = wordsOf(pdf, 2);
        const letters = words.filter((word) => /^[a-d]\)$/.test(word.text));
        assert.equal(letters.length, 21 * 4, 'a letter for each option');
        letters.forEach((letter, i) => {
          const question = Math.floor(i / 4);
          const box = boxBefore(printed.grey[1], letter);
          assert.ok(box, `a box before option ${letter.text} of question ${question + 1} on ${format}`);
          const right = key && letter.text[0] === asked[question].right;
          assert.equal(box.ticked, right, `the box of option ${letter.text} of question ${question + 1} ticked: ${right}`);
        });

        // Readable in greys: no dot of either page has a colour, every word
        // is dark in the grey drawing, and the page is white around them.
        printed.colour.forEach((drawn, p) => {
          for (let i = 0; i < drawn.data.length; i += 3) {
            const [r, g, b] = drawn.data.subarray(i, i + 3);
            if (Math.abs(r - g) > 2 || Math.abs(g - b) > 2) {
              assert.fail(`page ${p + 1}'s dot ${(i / 3) % drawn.width},${Math.floor(i / 3 / drawn.width)} is the colour ${r},${g},${b}`);
            }
          }
        });
        for (const [p, pageWords] of [[0, wordsOf(pdf, 1)], [1, words]]) {
          const drawn = printed.grey[p];
          for (const word of pageWords) {
            const { bounds } = inkIn(drawn, word.x0, word.y0, word.x1, word.y1);
            assert.ok(bounds, `"${word.text}" is dark on page ${p + 1}`);
          }
          for (const [x, y] of [[0, 0], [drawn.width - 1, 0], [0, drawn.height - 1], [drawn.width - 1, drawn.height - 1]]) {
            assert.equal(drawn.data[y * drawn.width + x], 255, `page ${p + 1} white at its corner`);
          }
        }
      }
      assert.deepEqual(fetched, [], 'nothing is fetched for the sheet');
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});

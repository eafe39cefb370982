// The worksheet and its answer key, printed through the browser's own print
// (page.pdf): two pages, the map at a whole factor of its pixels in greys,
// every question and its four options in the order the game asks them, a
// box to tick for each, lines for a name and a date, and in the answer key
// the game's right answers ticked. Each is checked against zelmor-replay's
// trace and shots of a whole game over the same picture.
import assert from 'node:assert/strict';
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

// "(a)Oxville (b)Dogville ..." as the sheet writes it: "a) Oxville", ...
function optionTexts(line) {
  return [...line.matchAll(/\(([a-d])\)\s*(.*?)\s*(?=\([a-d]\)|$)/g)].map(([, letter, text]) => `${letter}) ${text}`);
}

const grey = (r, g, b) => Math.round(0.299 * r + 0.587 * g + 0.114 * b);

describe('the worksheet, printed', () => {
  let server;
  let browser;
  let expected;
  before(async () => {
    server = await startServer(siteDir);
    browser = await launchBrowser();
    expected = await replay(keys, { trace: true });
  });
  after(async () => {
    expected.cleanup();
    await browser.close();
    await server.close();
  });

  for (const { name, button, key, ended } of [
    { name: 'the worksheet, at the title: no box ticked', button: '#worksheet', key: false },
    { name: 'the answer key, at the title: the right boxes ticked', button: '#answer-key', key: true },
    { name: 'the answer key, after the game ended by ESC', button: '#answer-key', key: true, ended: true },
  ]) {
    test(name, async () => {
      const asked = questionsOf(expected.events);
      assert.equal(asked.length, 21);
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
      await page.click(button);
      await page.waitForFunction(() => window.zelmorPrinted === 1);
      assert.deepEqual(fetched, [], 'nothing is fetched for the sheet');
      await page.emulateMedia({ media: 'print' });
      for (const hidden of ['#screen', '#bar', '#results', '#about', '#message']) {
        assert.equal(await page.isVisible(hidden), false, `${hidden} is not printed`);
      }
      assert.ok(await page.isVisible('#sheet'));

      // The name and the date, then the questions in the game's order,
      // each with its options in order and one box apiece.
      const fields = await page.$$eval('#sheet .field', (all) => all.map((p) => p.textContent));
      assert.deepEqual(fields, ['Name:', 'Date:']);
      const printed = await page.$$eval('#sheet .sheet-questions > li', (items) => items.map((li) => ({
        question: li.querySelector('p').textContent,
        options: [...li.querySelectorAll('.option')].map((o) => o.textContent.trim()),
        boxes: [...li.querySelectorAll('.box')].map((b) => ({ letter: b.dataset.letter, mark: b.textContent,
                                                           width: b.getBoundingClientRect().width })),
      })));
      assert.equal(printed.length, 21);
      printed.forEach((one, i) => {
        assert.equal(one.question, asked[i].question, `question ${i + 1}`);
        assert.deepEqual(one.options.map((o) => o.replace(/^X\s*/, '')), optionTexts(asked[i].options),
                         `the options of question ${i + 1}`);
        assert.deepEqual(one.boxes.map((b) => b.letter), ['a', 'b', 'c', 'd']);
        for (const box of one.boxes) assert.ok(box.width >= 8, `a box to tick at question ${i + 1}`);
        const ticked = one.boxes.filter((b) => b.mark !== '').map((b) => b.letter);
        assert.deepEqual(ticked, key ? [asked[i].right] : [], `the ticks of question ${i + 1}`);
      });

      // The map: the game's picture at three times its pixels, each pixel
      // a square of the grey of its colour, shown at most as wide as the
      // page and at least three of its pixels to one of the game's.
      const shot = readIndexedPng(expected.shots[2]);
      const map = await page.$eval('#sheet canvas.map', (c) => {
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        return { width: c.width, height: c.height, data: Array.from(data) };
      });
      assert.equal(map.width, 640 * 3);
      assert.equal(map.height, 388 * 3);
      let faults = 0;
      for (let y = 0; y < map.height && faults < 5; y += 1) {
        for (let x = 0; x < map.width && faults < 5; x += 1) {
          const s = (Math.floor(y / 3) * 640 + Math.floor(x / 3)) * 3;
          const want = grey(shot.rgb[s], shot.rgb[s + 1], shot.rgb[s + 2]);
          const i = (y * map.width + x) * 4;
          if (map.data[i] !== want || map.data[i + 1] !== want || map.data[i + 2] !== want) {
            faults += 1;
            assert.fail(`the map's pixel ${x},${y} is ${map.data.slice(i, i + 3)}, not the grey ${want}`);
          }
        }
      }
      // Nothing of the canvas's colours is needed: the words in black on
      // white.
      const colours = await page.$eval('#sheet', (s) => [getComputedStyle(s).color, getComputedStyle(s).backgroundColor]);
      assert.deepEqual(colours, ['rgb(0, 0, 0)', 'rgb(255, 255, 255)']);

      // Printed, the sheet is put away: the browser's print after it is
      // the page's own. Each size is printed from the button again.
      for (const [n, format] of [[1, 'A4'], [2, 'Letter']]) {
        if (n > 1) {
          await page.emulateMedia({ media: 'screen' });
          await page.click(button);
          await page.waitForFunction((count) => window.zelmorPrinted === count, n);
          await page.emulateMedia({ media: 'print' });
        }
        const pdf = (await page.pdf({ format })).toString('latin1');
        assert.equal(pdf.match(/\/Type\s*\/Page\b/g).length, 2, `two ${format} pages`);
        assert.equal(await page.isVisible('#sheet'), false, `the sheet put away after its ${format} print`);
      }
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});

// What the page gives a class around the game: the words on the screen for
// screen readers at every wait, the results of the visit's games after the
// end and their print, the phone's hint and buttons, the Caps Lock line,
// and no accessibility violation that axe finds. Each is checked against
// zelmor-replay's trace of the same keys: what the game drew, covered and
// cleared, and what it reported of its questions, answers and scores.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import AxeBuilder from '@axe-core/playwright';
import {
  launchBrowser, openPage, pressAtWaits, replay, siteDir, startServer, waitForEnd, waitForWaits,
} from './support.mjs';

const answers = 'bdbaccbbdbdbbcdacddab';
// The same answers with those of the questions numbered (from 1) wrong.
const wrongAt = (...numbers) => [...answers].map((a, i) => (numbers.includes(i + 1) ? (a === 'a' ? 'b' : 'a') : a))
  .join('');
const allWrong = wrongAt(...Array.from({ length: 21 }, (_, i) => i + 1));

// The key names Playwright presses for zelmor-replay's escaped keys.
function keyNames(keys) {
  const names = [];
  for (let i = 0; i < keys.length; ++i) {
    if (keys.startsWith('\\e', i)) {
      names.push('Escape');
      i += 1;
    } else {
      names.push(keys[i] === ' ' ? 'Space' : keys[i]);
    }
  }
  return names;
}

// What the trace says is on the screen at each of its waits: a text is
// there from when it is drawn until a bar holds its top-left corner, the
// same text is drawn at its place in the background colour, or the screen
// is cleared; each text is read once, where first drawn.
function wordsAtWaits(events) {
  let shown = [];
  const atWaits = [];
  for (const event of events) {
    const text = /^text (-?\d+) (-?\d+) (\d+) \d+ \d+ (.*)$/.exec(event);
    const bar = /^bar (-?\d+) (-?\d+) (-?\d+) (-?\d+) \d+$/.exec(event);
    if (text) {
      const [x, y, colour] = text.slice(1, 4).map(Number);
      if (colour !== 0) {
        shown.push({ x, y, words: text[4] });
      } else {
        const same = shown.findIndex((s) => s.x === x && s.y === y && s.words === text[4]);
        if (same >= 0) shown.splice(same, 1);
      }
    } else if (bar) {
      const [left, top, right, bottom] = bar.slice(1).map(Number);
      shown = shown.filter((s) => !(s.x >= left && s.x <= right && s.y >= top && s.y <= bottom));
    } else if (event === 'clear') {
      shown = [];
    } else if (event === 'key' || /^key \d+$/.test(event) || event.startsWith('pause ')) {
      atWaits.push([...new Set(shown.map((s) => s.words))]);
    }
  }
  return atWaits;
}

// The games the trace reports: each question's text and choices as drawn
// before it was reported, its answers, the score each ends with, the
// percentage its score screen drew ("Percent = N"; none with no tries) and,
// for a game left by ESC, the question it was left at.
function gamesOf(events) {
  const games = [];
  let game = null;
  let drawn = [];
  for (const event of events) {
    const text = /^text -?\d+ -?\d+ \d+ \d+ \d+ (.*)$/.exec(event);
    if (text) drawn.push(text[1]);
    let m;
    if ((m = /^question (\d+)$/.exec(event))) {
      if (!game) games.push(game = { answers: [], score: null });
      game.asking = { number: Number(m[1]), question: drawn.at(-2), choices: drawn.at(-1) };
    } else if ((m = /^answer (\d+) (.) (.)$/.exec(event))) {
      game.answers.push({ ...game.asking, key: m[2], right: m[3] });
      game.asking = null;
    } else if ((m = /^score (\d+) (\d+)$/.exec(event))) {
      if (!game) games.push(game = { answers: [] });
      game.score = { correct: Number(m[1]), tries: Number(m[2]) };
      game.leftAt = game.asking ? game.asking.number : null;
      const percent = /^Percent = (\d+)$/.exec(drawn.at(-1));
      game.percent = percent ? percent[1] : null;
      game = null;
    }
  }
  return games;
}

// The results the page should show for those games, as text: each game's
// heading (a game left by ESC names the question it was left at, and no
// percentage), the line under it, then each wrong answer's question and the
// answer given and the right one, by letter and option.
function expectedResults(games) {
  const option = (choices, letter) => {
    const m = new RegExp('\\(' + letter + '\\)(.*?)\\s*(\\([a-d]\\)|$)').exec(choices);
    return letter + ' (' + m[1] + ')';
  };
  return games.map((game, i) => {
    const { correct, tries } = game.score;
    assert.equal(game.percent === null, tries === 0, 'a percentage on the score screen exactly when there were tries');
    const left = game.leftAt ? `left at question ${game.leftAt} of 21; ` : '';
    const heading = `Game ${i + 1}: ` + left + (tries === 0 ? 'no question answered'
      : left ? `${correct} of ${tries} answered right` : `${correct} of ${tries} right (${game.percent} %)`);
    const wrong = game.answers.filter((a) => a.key !== a.right).map((a) => ({
      number: a.number, question: a.question,
      given: `Answered ${option(a.choices, a.key)}; right: ${option(a.choices, a.right)}.`,
    }));
    const under = tries === 0 ? [] : wrong.length > 1 ? [`Answered wrong (${wrong.length}):`]
      : wrong.length === 1 ? ['Answered wrong:'] : left ? [] : ['Every answer was right.'];
    return { heading, under, wrong };
  });
}

// The results as the page shows them.
function shownResults(page) {
  return page.$$eval('#games > section', (sections) => sections.map((section) => ({
    heading: section.querySelector('h3').textContent,
    under: [...section.querySelectorAll(':scope > p')].map((p) => p.textContent),
    wrong: [...section.querySelectorAll('li')].map((li) => ({
      number: li.value, question: li.firstChild.textContent, given: li.querySelector('.given').textContent,
    })),
  })));
}

// Plays the keys in the page at its waits, as zelmor-replay read them,
// with the pauses run on the page's clock; at each wait calls atWait(i).
async function play(page, expected, keys, atWait = async () => {}) {
  const names = keyNames(keys);
  let next = 0;
  for (let i = 0; i < expected.waits.length; ++i) {
    await waitForWaits(page, i + 1);
    await atWait(i);
    if (expected.waits[i] === 'key') await page.keyboard.press(names[next++]);
    else await page.clock.runFor(Number(expected.waits[i].split(' ')[1]));
  }
  return waitForEnd(page);
}

const wordsOnPage = (page) => page.$$eval('#words p', (all) => all.map((p) => p.textContent));

let server;
let browser;
before(async () => {
  server = await startServer(siteDir);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('at every wait of two games the live region reads what the trace says is on the screen', async () => {
  // Every screen: the title, the instructions, right and wrong feedback,
  // the score, the offer, a second game left by ESC with its score.
  const keys = 'xx' + wrongAt(2, 5) + 'xy' + 'bd\\e\\e';
  const expected = await replay(keys, { trace: true });
  try {
    assert.equal(expected.status, 1, expected.stderr);
    const words = wordsAtWaits(expected.events);
    assert.equal(words.length, expected.waits.length);
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await openPage(context, server.url, { clock: true });
    const region = await page.$eval('#words', (w) => [w.getAttribute('aria-live'), w.getAttribute('aria-atomic')]);
    assert.deepEqual(region, ['polite', 'true']);
    const seen = await page.$eval('#words', (w) => { const r = w.getBoundingClientRect(); return [r.width, r.height]; });
    assert.ok(seen[0] <= 1 && seen[1] <= 1, 'the region takes no room on the screen');
    const status = await play(page, expected, keys, async (i) => {
      assert.deepEqual(await wordsOnPage(page), words[i], `the words at wait ${i + 1} (${expected.waits[i]})`);
    });
    assert.equal(status, 1);
    // A few of the screens, by name, so the rule above cannot read nothing.
    assert.deepEqual(words[0], ['ZELMOR', 'MAP', 'Press any key to continue or ESC to exit.']);
    assert.deepEqual(words[5], ['Which river is the longest?', '(a)Crow R. (b)Owl R. (c)Teal R. (d)Cat R.',
                                'WRONG', 'Answer is d']);
    assert.deepEqual(await wordsOnPage(page), [], 'the screen is empty at the end');
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    expected.cleanup();
  }
});

test('keys the game ignores leave the live region as it was: a screen reader reads nothing again', async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const { page, problems } = await openPage(context, server.url, { clock: true });
  await pressAtWaits(page, 'xx');
  await waitForWaits(page, 3);
  const question = await wordsOnPage(page);
  assert.equal(question[0], 'Which city is the capitol of Zelmor Land?', 'the first question');
  // Every change made to the region from here on, as a screen reader hears of it.
  await page.evaluate(() => {
    window.regionChanges = 0;
    window.regionWatch = new MutationObserver((records) => { window.regionChanges += records.length; });
    window.regionWatch.observe(document.getElementById('words'),
                               { childList: true, subtree: true, characterData: true, attributes: true });
  });
  const changes = () => page.evaluate(() => window.regionChanges + window.regionWatch.takeRecords().length);
  // A wrong letter, upper-case answers, a digit, a space, Enter and an arrow
  // (two codes, each read at a wait of its own): each read and ignored, the
  // question waiting again for its answer.
  const ignored = [['x', 1], ['Shift+B', 1], ['Shift+D', 1], ['7', 1], ['Space', 1], ['Enter', 1], ['ArrowDown', 2]];
  let waits = 3;
  for (const [key, codes] of ignored) {
    await page.keyboard.press(key);
    await waitForWaits(page, waits += codes);
  }
  assert.deepEqual(await page.evaluate(() => window.zelmorPage.waits), Array(waits).fill('key'),
                   'every key was read at the question and no answer judged');
  assert.equal(await changes(), 0, 'the region was rewritten at a wait that changed no word');
  assert.deepEqual(await wordsOnPage(page), question);
  // The answer changes the words, and the region with them.
  await page.keyboard.press('b');
  await waitForWaits(page, waits + 1);
  assert.ok(await changes() > 0, 'the feedback reached the region');
  assert.ok((await wordsOnPage(page)).includes('CORRECT'));
  assert.deepEqual(problems, []);
  await context.close();
});

describe('the results after the game', () => {
  const cases = [
    { name: 'a whole game with three wrong answers, N at the offer', keys: 'xx' + wrongAt(3, 8, 21) + 'xn', status: 0 },
    { name: 'every answer right', keys: 'xx' + answers + 'xn', status: 0 },
    { name: 'two of three, then ESC: left at question 4, with no percentage',
      keys: 'xx' + wrongAt(3).slice(0, 3) + '\\e\\e', status: 1 },
    { name: 'ESC at question 5: the four answered, the open one not listed', keys: 'xx' + wrongAt(2).slice(0, 4) + '\\e\\e',
      status: 1 },
    { name: 'ESC at question 5 after four right answers: left, not full marks', keys: 'xx' + answers.slice(0, 4) + '\\e\\e',
      status: 1, heading: 'Game 1: left at question 5 of 21; 4 of 4 answered right' },
    { name: 'ESC at the first question: none answered', keys: 'xx\\e\\e', status: 1 },
    { name: 'a second game after Y, left by ESC after two wrong answers',
      keys: 'xx' + wrongAt(1) + 'xY' + 'ca\\e\\e', status: 1 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const expected = await replay(c.keys, { trace: true });
      try {
        assert.equal(expected.status, c.status, expected.stderr);
        const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
        const { page, problems } = await openPage(context, server.url, { clock: true });
        assert.equal(await play(page, expected, c.keys, async () => {
          assert.equal(await page.isVisible('#results'), false, 'no results while a game runs');
        }), c.status);
        const results = expectedResults(gamesOf(expected.events));
        assert.deepEqual(await shownResults(page), results);
        if (c.heading) assert.equal(results[0].heading, c.heading);
        assert.ok(await page.isVisible('#results'));
        assert.ok(await page.isVisible('#print'));
        assert.deepEqual(problems, []);
        await context.close();
      } finally {
        expected.cleanup();
      }
    });
  }

  test('ESC at the title plays no game: no results', async () => {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await openPage(context, server.url);
    await waitForWaits(page, 1);
    await page.keyboard.press('Escape');
    assert.equal(await waitForEnd(page), 1);
    assert.equal(await page.isVisible('#results'), false);
    assert.equal(await page.isVisible('#print'), false);
    assert.deepEqual(problems, []);
    await context.close();
  });

  test('Play again adds its games to the visit\'s; each shows only while no game runs', async () => {
    const first = 'xx\\e\\e';
    const second = 'xx' + 'a\\e\\e';
    const expected = [await replay(first, { trace: true }), await replay(second, { trace: true })];
    try {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const { page, problems } = await openPage(context, server.url, { clock: true });
      await play(page, expected[0], first);
      await page.click('#again');
      await waitForWaits(page, 1);
      assert.equal(await page.isVisible('#results'), false);
      assert.equal(await page.isVisible('#print'), false);
      await play(page, expected[1], second);
      const games = [...gamesOf(expected[0].events), ...gamesOf(expected[1].events)];
      const shown = await shownResults(page);
      assert.deepEqual(shown, expectedResults(games));
      assert.deepEqual(shown.map((g) => g.heading), ['Game 1: left at question 1 of 21; no question answered',
                                                     'Game 2: left at question 2 of 21; 0 of 1 answered right']);
      assert.deepEqual(problems, []);
      await context.close();
    } finally {
      expected.forEach((e) => e.cleanup());
    }
  });

  test('printed, two games of wrong answers fit one page with nothing but the results', async () => {
    const keys = 'xx' + allWrong + 'xy' + allWrong + 'x';
    const expected = await replay(keys, { trace: true });
    try {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const { page, problems } = await openPage(context, server.url, { clock: true });
      assert.equal(await play(page, expected, keys), 0);
      await page.evaluate(() => { window.print = () => { window.zelmorPrinted = (window.zelmorPrinted || 0) + 1; }; });
      await page.click('#print');
      assert.equal(await page.evaluate(() => window.zelmorPrinted), 1, 'the button prints');
      await page.emulateMedia({ media: 'print' });
      for (const hidden of ['#screen', '#bar', '#again', '#print', '#fullscreen', '#message', '#about']) {
        assert.equal(await page.isVisible(hidden), false, `${hidden} is not printed`);
      }
      assert.ok(await page.isVisible('#results'));
      assert.equal(await page.$$eval('#results li', (all) => all.length), 42);
      // The page in black on white.
      const colours = await page.$eval('#results', (r) => [getComputedStyle(r).color,
                                                           getComputedStyle(document.body).backgroundColor]);
      assert.deepEqual(colours, ['rgb(0, 0, 0)', 'rgb(255, 255, 255)']);
      for (const format of ['A4', 'Letter']) {
        const pdf = (await page.pdf({ format })).toString('latin1');
        assert.equal(pdf.match(/\/Type\s*\/Page\b/g).length, 1, `one ${format} page`);
      }
      assert.deepEqual(problems, []);
      await context.close();
    } finally {
      expected.cleanup();
    }
  });
});

describe('printed with no results, the page gives what the game is and how to play', () => {
  const cases = [
    { name: 'while the title waits', keys: [] },
    { name: 'after ESC at the title', keys: ['Escape'] },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const { page, problems } = await openPage(context, server.url);
      await waitForWaits(page, 1);
      for (const key of c.keys) await page.keyboard.press(key);
      if (c.keys.length) await waitForEnd(page);
      assert.equal(await page.isVisible('#about'), false, 'on the screen the game says it itself');
      await page.emulateMedia({ media: 'print' });
      assert.equal(await page.isVisible('#results'), false);
      assert.equal(await page.isVisible('#title'), true);
      assert.equal(await page.isVisible('#about'), true);
      const words = await page.locator('#about').innerText();
      for (const said of [/map-reading quiz/i, /Zelmor Land/, /21 questions/, /a, b, c or d/, /play again: Y or N/,
                          /Esc ends the game/]) {
        assert.match(words, said);
      }
      for (const hidden of ['#screen', '#bar', '#message']) {
        assert.equal(await page.isVisible(hidden), false, `${hidden} is not printed`);
      }
      const pdf = (await page.pdf({ format: 'A4' })).toString('latin1');
      assert.equal(pdf.match(/\/Type\s*\/Page\b/g).length, 1, 'one A4 page');
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});

describe('on a phone', () => {
  const phone = (viewport) => ({ viewport, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const continueButton = '#touch button[data-code="32"]';
  const exitButton = '#touch button[data-code="27"]';

  test('upright: the hint to turn it; the buttons speak as the prompts do; none after the end', async () => {
    const context = await browser.newContext(phone({ width: 390, height: 844 }));
    const { page, problems } = await openPage(context, server.url);
    await waitForWaits(page, 1);
    assert.equal(await page.textContent('#turn'), 'Turn your phone sideways for a larger map');
    assert.ok(await page.isVisible('#turn'));
    assert.deepEqual(await page.$$eval('#touch button', (all) => all.map((b) => b.textContent)),
                     ['a', 'b', 'c', 'd', 'Continue (any key)', 'Exit (Esc)', 'Y', 'N']);
    await page.tap(exitButton);
    assert.equal(await waitForEnd(page), 1);
    assert.equal(await page.isVisible('#touch'), false, 'no touch buttons after the end');
    assert.equal(await page.isVisible('#turn'), false);
    await page.tap('#again');
    await waitForWaits(page, 1);
    assert.ok(await page.isVisible('#touch'), 'the buttons are back with Play again');
    await page.tap(continueButton);
    await waitForWaits(page, 2);
    assert.deepEqual(problems, []);
    await context.close();
  });

  for (const viewport of [{ width: 844, height: 390 }, { width: 740, height: 360 }]) {
    test(`sideways at ${viewport.width} x ${viewport.height}: no hint, the buttons in two even columns`, async () => {
      const context = await browser.newContext(phone(viewport));
      const { page, problems } = await openPage(context, server.url);
      await waitForWaits(page, 1);
      assert.equal(await page.isVisible('#turn'), false);
      const boxes = await page.$$eval('#touch button', (all) => Object.fromEntries(all.map((b) => {
        const r = b.getBoundingClientRect();
        return [b.textContent[0], { left: r.left, right: r.right, top: r.top, bottom: r.bottom }];
      })));
      const width = (b) => b.right - b.left;
      // a b / c d / Continue Exit / Y N: the same two columns, as wide as each other.
      for (const [left, right] of [['a', 'b'], ['c', 'd'], ['C', 'E'], ['Y', 'N']]) {
        assert.equal(boxes[left].left, boxes.a.left, `${left} in the first column`);
        assert.equal(boxes[right].left, boxes.b.left, `${right} in the second column`);
        assert.equal(boxes[left].top, boxes[right].top, `${left} and ${right} on one row`);
      }
      assert.ok(Math.abs(width(boxes.a) - width(boxes.b)) < 1, 'even columns');
      for (const [name, b] of Object.entries(boxes)) {
        assert.ok(Math.abs(width(b) - width(boxes.a)) < 1, `${name} as wide as its column`);
        assert.ok(b.bottom <= viewport.height && b.right <= viewport.width, `${name} inside the viewport`);
      }
      const clipped = await page.$$eval('#touch button', (all) => all.filter((b) => b.scrollWidth > b.clientWidth
        || b.scrollHeight > b.clientHeight).map((b) => b.textContent));
      assert.deepEqual(clipped, [], 'every label shows whole');
      assert.deepEqual(problems, []);
      await context.close();
    });
  }

  test('full screen asks for landscape; the browser\'s refusal does no harm', async () => {
    const context = await browser.newContext(phone({ width: 390, height: 844 }));
    const page = await context.newPage();
    await page.addInitScript(() => {
      window.zelmorLocks = [];
      const lock = ScreenOrientation.prototype.lock;
      ScreenOrientation.prototype.lock = function (orientation) {
        const asked = { orientation, settled: 'waiting' };
        window.zelmorLocks.push(asked);
        const promise = lock.call(this, orientation);
        promise.then(() => { asked.settled = 'locked'; }, (error) => { asked.settled = 'refused: ' + error.name; });
        return promise;
      };
    });
    const problems = [];
    page.on('pageerror', (error) => problems.push('uncaught: ' + error.message));
    page.on('console', (entry) => { if (entry.type() === 'error') problems.push('console: ' + entry.text()); });
    await page.goto(server.url);
    await waitForWaits(page, 1);
    assert.deepEqual(await page.evaluate(() => window.zelmorLocks), [], 'nothing asked before full screen');
    await page.tap('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.waitForFunction(() => window.zelmorLocks.length === 1 && window.zelmorLocks[0].settled !== 'waiting');
    const [asked] = await page.evaluate(() => window.zelmorLocks);
    assert.equal(asked.orientation, 'landscape');
    assert.match(asked.settled, /^refused: /, 'headless Chromium refuses the lock');
    assert.ok(await page.evaluate(() => document.fullscreenElement !== null), 'full screen stays');
    await page.tap(continueButton);
    await waitForWaits(page, 2);
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('Caps Lock', () => {
  // A key event as a keyboard with Caps Lock on (or off) sends it.
  const capsKey = (page, type, key, capsLock) => page.evaluate(([t, k, on]) => {
    document.dispatchEvent(new KeyboardEvent(t, {
      key: k, code: k.length === 1 ? 'Key' + k.toUpperCase() : k, modifierCapsLock: on, bubbles: true, cancelable: true,
    }));
  }, [type, key, capsLock]);
  const line = (page) => page.$eval('#caps', (p) => (p.checkVisibility() ? p.textContent : ''));

  test('at a question an upper-case answer stays ignored, and the page says why until Caps Lock is off', async () => {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const { page, problems } = await openPage(context, server.url);
    await waitForWaits(page, 1);
    // At the title any key continues, Caps Lock or not: no word of it.
    await capsKey(page, 'keydown', 'X', true);
    await waitForWaits(page, 2);
    assert.equal(await line(page), '');
    await page.keyboard.press('x');
    await waitForWaits(page, 3);
    for (const [i, key] of ['A', 'D'].entries()) {
      await capsKey(page, 'keydown', key, true);
      await capsKey(page, 'keyup', key, true);
      await waitForWaits(page, 4 + i);
      assert.equal(await line(page), 'Caps Lock is on: answer with a, b, c or d');
    }
    assert.equal(await page.$$eval('#caps', (all) => all.length), 1, 'said once');
    assert.deepEqual(await page.evaluate(() => window.zelmorPage.waits), ['key', 'key', 'key', 'key', 'key'],
                     'no answer was judged');
    // Caps Lock off: the line goes, and b answers.
    await capsKey(page, 'keydown', 'CapsLock', false);
    assert.equal(await line(page), '');
    await page.keyboard.press('b');
    await waitForWaits(page, 6);
    assert.equal((await page.evaluate(() => window.zelmorPage.waits)).at(-1), 'pause 2000');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('axe finds no violation', () => {
  const cases = [
    { name: 'at the title', keys: '', waits: 1 },
    { name: 'at a question', keys: 'xx', waits: 3 },
    // Every answer wrong: the list is longer than its room and scrolls.
    { name: 'at the results', keys: 'xx' + allWrong + 'xn', end: true, scrolls: true },
  ];
  for (const c of cases) {
    for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844, touch: true }]) {
      test(`${c.name}, ${viewport.touch ? 'on a phone' : 'on a laptop'}`, async () => {
        const expected = c.end ? await replay(c.keys) : null;
        try {
          const context = await browser.newContext({
            viewport: { width: viewport.width, height: viewport.height },
            ...(viewport.touch ? { isMobile: true, hasTouch: true } : {}),
          });
          const { page, problems } = await openPage(context, server.url, { clock: true });
          if (c.end) {
            await play(page, expected, c.keys);
          } else {
            const names = keyNames(c.keys);
            for (let i = 0; i < names.length; ++i) {
              await waitForWaits(page, i + 1);
              await page.keyboard.press(names[i]);
            }
            await waitForWaits(page, c.waits);
          }
          if (c.scrolls) {
            assert.ok(await page.$eval('#results', (r) => r.scrollHeight > r.clientHeight), 'the results scroll');
          }
          const found = await new AxeBuilder({ page }).analyze();
          assert.deepEqual(found.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(', ')}`), []);
          assert.deepEqual(problems, []);
          await context.close();
        } finally {
          expected?.cleanup();
        }
      });
    }
  }
});

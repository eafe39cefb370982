// The game played in the page with real key events, against the native
// zelmor-replay given the same key codes: at every wait the canvas must
// equal the replay's shot of that wait, pixel for pixel, the waits must be
// the same and in the same order, and the game must end with the same
// status and the same screen. The 2-second pauses run on the browser's
// clock control, so the tests take no real time for them.
// The games cover answers typed ahead during the feedback, held keys (each
// keydown of the browser's auto-repeat, event.repeat, gives nothing), ESC
// at each prompt, the keys that give two codes, and a key whose character
// and physical key differ.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  canvasAtEnd, canvasAtWait, firstDifference, launchBrowser, openPage, readIndexedPng, replay, siteDir, startServer,
  waitForEnd, waitForWaits,
} from './support.mjs';

// One key press: a Playwright key name, or a raw CDP key event for a key
// whose character and physical key differ. codes: how many key codes it
// gives the game.
const press = (key, codes = 1) => ({ key, codes });
const cdp = (key, code, text, codes = 1) => ({ cdp: { key, code, text }, codes });
// A key held down: its press, then keydowns that the browser marks as the
// auto-repeat of a held key (event.repeat), then its release. A held key
// counts once.
const hold = (key, repeats = 30) => ({ hold: key, repeats, codes: 1 });

const answers = 'abcdabcdabcdabcdabcda'.split('');
const wholeGame = [press('x'), press('Enter'), ...answers.map((a) => press(a)), press(' '), press('n')];

// Each case: what is pressed in the page, the same codes for zelmor-replay
// (its escapes), and whether each next key is typed during the pause
// before the wait that reads it.
const cases = [
  { name: 'a whole game, the replay offer declined', presses: wholeGame,
    keys: 'x\r' + answers.join('') + ' n', status: 0 },
  { name: 'answers typed ahead during each feedback pause', presses: wholeGame, typeAhead: true,
    keys: 'x\r' + answers.join('') + ' n', status: 0 },
  { name: 'ESC at the title prompt', presses: [press('Escape')], keys: '\\e', status: 1 },
  { name: 'ESC at the instructions prompt', presses: [press('x'), press('Escape')], keys: 'x\\e', status: 1 },
  { name: 'ESC at a question shows the score so far, then ESC there ends',
    presses: [press('x'), press('x'), press('b'), press('Escape'), press('Escape')], keys: 'xxb\\e\\e', status: 1 },
  { name: 'ESC at the score screen',
    presses: [press('x'), press('x'), ...answers.map((a) => press(a)), press('Escape')],
    keys: 'xx' + answers.join('') + '\\e', status: 1 },
  { name: 'ESC is no answer at the replay offer; Y plays a second game, ESC ends it',
    presses: [press('x'), press('x'), ...answers.map((a) => press(a)), press('x'), press('Escape'), press('Y'),
              press('x'), press('x'), press('Escape'), press('x')],
    keys: 'xx' + answers.join('') + 'x\\eYxx\\ex', status: 1 },
  { name: 'two-code keys: F1 closes two prompts, arrows and Home are ignored at a question',
    presses: [press('F1', 2), press('ArrowUp', 2), press('Home', 2), press('c'), press('Escape'), press('x')],
    keys: '\\0\\x3b\\0\\x48\\0\\x47c\\ex', status: 1 },
  { name: 'the character decides, not the physical key (AZERTY a and q)',
    presses: [press('x'), press('x'), cdp('q', 'KeyA', 'q'), cdp('a', 'KeyQ', 'a'), press('Escape'), press('x')],
    keys: 'xxqa\\ex', status: 1 },
  { name: 'each key of a whole game held down counts once; the same key held again after its release counts again',
    presses: [hold('x'), hold('x'), ...answers.map((a) => hold(a)), hold(' '), hold('n')],
    keys: 'xx' + answers.join('') + ' n', status: 0 },
  { name: 'answers held down during each feedback pause count once',
    presses: [hold('x'), hold('Enter'), ...answers.map((a) => hold(a)), hold(' '), hold('n')], typeAhead: true,
    keys: 'x\r' + answers.join('') + ' n', status: 0 },
  { name: 'Ctrl-C is an ordinary key', presses: [press('Control+c'), press('x'), press('Escape'), press('x')],
    keys: '\\x03x\\ex', status: 1 },
];

async function pressIn(page, session, step) {
  if (step.key) {
    await page.keyboard.press(step.key);
    return;
  }
  if (step.hold) {
    // Playwright marks each keydown of a key already down as a repeat.
    for (let i = 0; i <= step.repeats; ++i) await page.keyboard.down(step.hold);
    await page.keyboard.up(step.hold);
    return;
  }
  const { key, code, text } = step.cdp;
  await session.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text, unmodifiedText: text });
  await session.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code });
}

describe('the game in the page, against zelmor-replay', () => {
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

  for (const c of cases) {
    test(c.name, async () => {
      const expected = await replay(c.keys);
      try {
        assert.equal(expected.status, c.status, 'zelmor-replay: ' + expected.stderr);
        const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
        const { page, problems } = await openPage(context, server.url, { clock: true, keepFrames: true });
        const session = await context.newCDPSession(page);
        let next = 0;       // the next press
        let queued = 0;     // codes given and not yet read
        const pressNext = async () => {
          assert.ok(next < c.presses.length, 'the game waits for more keys than the case has');
          const step = c.presses[next++];
          await pressIn(page, session, step);
          queued += step.codes;
        };
        for (let i = 0; i < expected.waits.length; ++i) {
          await waitForWaits(page, i + 1);
          const waits = (await page.evaluate(() => window.zelmorPage.waits)).slice(0, i + 1);
          assert.deepEqual(waits, expected.waits.slice(0, i + 1), `the waits up to wait ${i + 1}`);
          const difference = firstDifference(await canvasAtWait(page, i + 1), readIndexedPng(expected.shots[i]));
          assert.equal(difference, null, `the canvas at wait ${i + 1} (${expected.waits[i]}) differs at ${difference}`);
          if (expected.waits[i] === 'key') {
            if (queued === 0) await pressNext();
            queued -= 1;
          } else {
            if (c.typeAhead && next < c.presses.length) await pressNext();
            await page.clock.runFor(Number(expected.waits[i].split(' ')[1]));
          }
        }
        assert.equal(await waitForEnd(page), c.status);
        assert.deepEqual(await page.evaluate(() => window.zelmorPage.waits), expected.waits);
        const end = firstDifference(await canvasAtEnd(page), readIndexedPng(expected.shots.at(-1)));
        assert.equal(end, null, `the canvas at the end differs at ${end}`);
        assert.match(await page.textContent('#message'), /The game has ended\./);
        assert.deepEqual(problems, []);
        assert.deepEqual(await page.evaluate(() => window.zelmorPolicyViolations), []);
        await context.close();
      } finally {
        expected.cleanup();
      }
    });
  }
});

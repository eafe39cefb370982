// Makes the screenshots of the browser version in headless Chromium, from
// the real page of the built site:
//   docs/screens/web-page.png   the README's: an 800 x 600 window at the
//                               first question's wrong answer
//   docs/screens/web-phone.png  the README's: a phone with the touch buttons
//   docs/screens/web-results.png, web-results-phone.png
//                               the results after a game with three wrong
//                               answers, in a 1280 x 800 window and on a
//                               phone held upright
//   docs/screens/web-phone-sideways.png
//                               a phone held sideways at the first question
//   web/screenshots/wide.png    the web app manifest's wide screenshot, for
//                               the browser's install dialog on a desktop:
//                               a 1280 x 800 window at the first question
//   web/screenshots/narrow.png  its narrow one, for a phone's: a phone held
//                               upright (390 x 844 at 2 device pixels to
//                               the pixel) at the first question, with the
//                               touch buttons
//   node docs/make_web_screens.mjs     (after bash web/build.sh and npm ci in tests/web)
// Made again whenever the page's look changes. The manifest names the
// manifest's screenshots with their sizes, and the site's build checks
// that they agree. The touch buttons are found by the key code they give
// (data-code), not by their words. Each file is replaced only once its
// new picture is whole.
// The installed app's window (docs/screens/web-app.png) was taken by hand:
// chromium --app=URL under Xvfb with a window manager, the server stopped
// after a first visit.
import { renameSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launchBrowser, openPage, siteDir, startServer, waitForEnd, waitForWaits } from '../tests/web/support.mjs';

const top = resolve(new URL('.', import.meta.url).pathname, '..');
const screens = join(top, 'docs', 'screens');
const manifestShots = join(top, 'web', 'screenshots');
const continueButton = '#touch button[data-code="32"]';

async function save(page, path) {
  const partial = `${path}.partial`;
  writeFileSync(partial, await page.screenshot());
  renameSync(partial, path);
}

// Plays from the title to the first question (wait 3) with key presses,
// or with taps on Continue on a touch screen.
async function toFirstQuestion(page, { touch = false } = {}) {
  await waitForWaits(page, 1);
  for (const wait of [2, 3]) {
    if (touch) await page.tap(continueButton);
    else await page.keyboard.press('x');
    await waitForWaits(page, wait);
  }
}

// Plays a whole game from the title, the pauses run on the page's clock:
// keys for the prompts and answers (wrong at questions 3, 8 and 21), then
// the score's prompt and N at the offer.
async function wholeGame(page) {
  const keys = ['x', 'x', ...'bdcaccbadbdbbcdacddaa', 'x', 'n'];
  for (const key of keys.slice(0, -1)) {
    const waits = await page.evaluate(() => window.zelmorPage.waits.length);
    await page.keyboard.press(key);
    await waitForWaits(page, waits + 1);
    const last = (await page.evaluate(() => window.zelmorPage.waits)).at(-1);
    if (last.startsWith('pause')) {
      await page.clock.runFor(2000);
      await waitForWaits(page, waits + 2);
    }
  }
  await page.keyboard.press(keys.at(-1));
  await waitForEnd(page);
}

const server = await startServer(siteDir);
const browser = await launchBrowser();
try {
  // A window: the first question, then its wrong answer.
  const window = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const { page } = await openPage(window, server.url, { clock: true });
  await toFirstQuestion(page);
  await page.keyboard.press('c');
  await waitForWaits(page, 4);
  await save(page, join(screens, 'web-page.png'));
  await window.close();

  const phone = await browser.newContext({
    viewport: { width: 390, height: 760 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
  });
  const onPhone = await openPage(phone, server.url);
  await toFirstQuestion(onPhone.page, { touch: true });
  await save(onPhone.page, join(screens, 'web-phone.png'));
  await phone.close();

  const sideways = await browser.newContext({
    viewport: { width: 844, height: 390 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
  });
  const onSide = await openPage(sideways, server.url);
  await toFirstQuestion(onSide.page, { touch: true });
  await save(onSide.page, join(screens, 'web-phone-sideways.png'));
  await sideways.close();

  // The results after a game.
  for (const [name, options] of [
    ['web-results.png', { viewport: { width: 1280, height: 800 } }],
    ['web-results-phone.png', { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true }],
  ]) {
    const context = await browser.newContext(options);
    const played = await openPage(context, server.url, { clock: true });
    await waitForWaits(played.page, 1);
    await wholeGame(played.page);
    await save(played.page, join(screens, name));
    await context.close();
  }

  // The manifest's screenshots.
  const desktop = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const wide = await openPage(desktop, server.url);
  await toFirstQuestion(wide.page);
  await save(wide.page, join(manifestShots, 'wide.png'));
  await desktop.close();

  const upright = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const narrow = await openPage(upright, server.url);
  await toFirstQuestion(narrow.page, { touch: true });
  await save(narrow.page, join(manifestShots, 'narrow.png'));
  await upright.close();
} finally {
  await browser.close();
  await server.close();
}

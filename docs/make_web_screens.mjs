// Makes the README's screenshots of the browser version in headless
// Chromium: the page in an 800 x 600 window at the first question's wrong
// answer, and on a phone with the touch buttons.
//   node docs/make_web_screens.mjs     (after bash web/build.sh and npm ci in tests/web)
// The installed app's window (docs/screens/web-app.png) was taken by hand:
// chromium --app=URL under Xvfb with a window manager, the server stopped
// after a first visit.
import { join } from 'node:path';
import { launchBrowser, openPage, siteDir, startServer, waitForWaits } from '../tests/web/support.mjs';

const out = join(new URL('.', import.meta.url).pathname, 'screens');
const server = await startServer(siteDir);
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const { page } = await openPage(context, server.url, { clock: true });
  await waitForWaits(page, 1);
  for (const [key, wait] of [['x', 2], ['x', 3], ['c', 4]]) {
    await page.keyboard.press(key);
    await waitForWaits(page, wait);
  }
  await page.screenshot({ path: join(out, 'web-page.png') });
  await context.close();

  const phone = await browser.newContext({
    viewport: { width: 390, height: 760 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
  });
  const opened = await openPage(phone, server.url);
  await waitForWaits(opened.page, 1);
  for (const wait of [2, 3]) {
    await opened.page.tap('#touch button[data-code="32"]');
    await waitForWaits(opened.page, wait);
  }
  await opened.page.screenshot({ path: join(out, 'web-phone.png') });
  await phone.close();
} finally {
  await browser.close();
  await server.close();
}

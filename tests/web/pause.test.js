// The game waits while its page is hidden or has lost the focus, as the
// window does, and goes on when it is back. The page runs in virtual time,
// so a running game's clock races; a waiting one's stands still.
'use strict';

const t = require('./browser');

const cases = [
  { name: 'focus lost', away: () => window.dispatchEvent(new Event('blur')),
    back: () => window.dispatchEvent(new Event('focus')) },
  { name: 'page hidden',
    away: () => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    },
    back: () => {
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
    } },
];

const frames = async (page, n) => { for (let i = 0; i < n; ++i) await page.waitForFunction(() => true, { polling: 'raf' }); };

t.inBrowser(async ({ browser, server }) => {
  for (const c of cases) {
    const page = await t.openPage(browser);
    await page.goto(server.origin + '/index.html?time=virtual');
    await t.until(page, () => TovlakPage.gameMs > 1000, 20000, c.name + ': the game running');
    await page.evaluate(c.away);
    await frames(page, 10);
    const stopped = await page.evaluate(() => TovlakPage.gameMs);
    await frames(page, 30);
    const still = await page.evaluate(() => TovlakPage.gameMs);
    t.check(still === stopped, c.name + ': the game ran on from ' + stopped + ' to ' + still + ' ms');
    await page.evaluate(c.back);
    const on = await t.until(page, (ms) => TovlakPage.gameMs > ms + 1000, 20000, c.name + ': the game going on', still);
    if (still === stopped && on) console.log(c.name + ': the game waited at ' + Math.round(still) + ' ms and went on');
    await page.close();
  }
});

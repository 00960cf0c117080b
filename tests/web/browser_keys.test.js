// While the game has the page, the browser's own use of the game's keys
// (scrolling with the arrows, Space and PgDn, F10's menu, F11, Backspace's
// history) is prevented, and the browser keeps its own keys (reload, the
// developer tools, shortcuts with Ctrl). A letter key is taken by its
// place: R on a keyboard whose layout types a letter the PC's character
// set lacks still calls a Tovlak.
'use strict';

const t = require('./browser');

const keys = [
  { code: 'ArrowUp', key: 'ArrowUp', prevented: true },
  { code: 'ArrowDown', key: 'ArrowDown', prevented: true },
  { code: 'ArrowLeft', key: 'ArrowLeft', prevented: true },
  { code: 'Space', key: ' ', prevented: true },
  { code: 'PageDown', key: 'PageDown', prevented: true },
  { code: 'F10', key: 'F10', prevented: true },
  { code: 'F11', key: 'F11', prevented: true },
  { code: 'Backspace', key: 'Backspace', prevented: true },
  { code: 'Tab', key: 'Tab', prevented: true },
  { code: 'F5', key: 'F5', prevented: false },
  { code: 'F12', key: 'F12', prevented: false },
  { code: 'KeyR', key: 'r', ctrlKey: true, prevented: false },
];

t.inBrowser(async ({ browser, server }) => {
  let page = await t.openPage(browser);
  await page.goto(server.origin + '/index.html?pause=0');
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  for (const k of keys) {
    const prevented = await page.evaluate((init) => {
      const e = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
      document.body.dispatchEvent(e);
      return e.defaultPrevented;
    }, { code: k.code, key: k.key, ctrlKey: !!k.ctrlKey });
    t.check(prevented === k.prevented, (k.ctrlKey ? 'Ctrl+' : '') + k.code + ': ' +
            (prevented ? 'prevented' : 'left to the browser'));
  }
  await page.close();

  // R with a Cyrillic layout: the recording has r (114) where the game read it.
  page = await t.openPage(browser);
  await page.goto(server.origin + '/index.html?record=1&pause=0');
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  const type = (code, key, chars) => t.gameReads(page, code, chars, () => page.evaluate((c, k) =>
    document.body.dispatchEvent(new KeyboardEvent('keydown', { code: c, key: k, bubbles: true, cancelable: true })),
    code, key));
  await type('Space', ' ', 1);
  await type('KeyR', '\u043a', 1);
  for (let i = 0; i < 20 && !(await page.evaluate(() => TovlakPage.ended)); ++i) {
    await type('Escape', 'Escape', 1);
    for (let f = 0; f < 300 && !(await page.evaluate(() => TovlakPage.ended)); ++f)
      await page.waitForFunction(() => true, { polling: 'raf' });
  }
  const text = Buffer.from(await page.evaluate(() => TovlakPage.readFile('/tmp/recorded.replay')), 'base64')
    .toString('utf8');
  const codes = text.split('\n').filter((l) => l.startsWith('key ')).map((l) => Number(l.split(' ')[2]));
  t.check(codes[0] === 114, 'R on a Cyrillic layout reached the game as ' + JSON.stringify(codes));
  if (!process.exitCode) console.log('the game keys were the game\'s, the browser\'s the browser\'s; R typed r');
});

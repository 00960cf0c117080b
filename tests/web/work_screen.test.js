// F10 during a game hides it behind a page of office figures; the game
// waits, keys typed there are not the game's, and F10 or Esc brings the
// game back where it was: its screen rebuilt, the piece going on. The
// recording of the game holds F10 and then only what was typed after.
'use strict';

const t = require('./browser');

const cases = [['F10', 'F10'], ['Esc', 'Escape']];

t.inBrowser(async ({ browser, server }) => {
  for (const [name, back] of cases) {
    const page = await t.openPage(browser);
    await page.goto(server.origin + '/index.html?record=1&pause=0&trace=1');
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
    const press = (key, chars) => t.pressKey(page, key, chars);
    await press('Space', 1);
    await press('ArrowUp', 2);
    const before = await t.pageFrame(page);
    await press('F10', 2);
    await t.until(page, () => !document.getElementById('work').hidden, 10000, 'the work screen');
    const shown = await page.evaluate(() => [document.title, document.getElementById('stage').hidden,
                                             document.getElementById('work').textContent.includes('Quarterly')]);
    t.check(shown[0] === 'Quarterly figures' && shown[1] && shown[2], name + ': the work screen ' + JSON.stringify(shown));
    const read = await page.evaluate(() => TovlakPage.charsRead);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('KeyR');
    await page.keyboard.press(back);
    await t.until(page, () => document.getElementById('work').hidden, 10000, name + ': the game back');
    t.check(await page.evaluate((n) => TovlakPage.charsRead === n, read), name + ': keys of the work screen reached the game');
    // The status lines above and below the arena are rebuilt as they were
    // (the arena between them holds the sliding piece, which moves on).
    const rows = (f, y0, y1) => ({ width: f.width, height: y1 - y0, rgb: f.rgb.subarray(y0 * f.width * 3, y1 * f.width * 3) });
    let differing = -1;
    for (let tries = 0; tries < 40 && differing !== 0; ++tries) {
      await page.waitForFunction(() => true, { polling: 'raf' });
      const after = await t.pageFrame(page);
      differing = t.pixelsDiffering(rows(before, 0, 30), rows(after, 0, 30)) +
                  t.pixelsDiffering(rows(before, 316, 350), rows(after, 316, 350));
    }
    t.check(differing === 0, name + ': ' + differing + ' pixels of the status lines differ after the return');
    await press('ArrowDown', 2);
    for (let i = 0; i < 20 && !(await page.evaluate(() => TovlakPage.ended)); ++i) {
      await press('Escape', 1);
      for (let f = 0; f < 300 && !(await page.evaluate(() => TovlakPage.ended)); ++f)
        await page.waitForFunction(() => true, { polling: 'raf' });
    }
    const text = Buffer.from(await page.evaluate(() => TovlakPage.readFile('/tmp/recorded.replay')), 'base64')
      .toString('utf8');
    const codes = text.split('\n').filter((l) => l.startsWith('key ')).map((l) => Number(l.split(' ')[2]));
    if (t.check(JSON.stringify(codes.slice(0, 4)) === JSON.stringify([200, 196, 208, 27]),
                name + ': the game read ' + JSON.stringify(codes)))
      console.log(name + ': F10 hid the game and ' + name + ' brought it back; the game read ' + JSON.stringify(codes));
    await page.close();
  }
});

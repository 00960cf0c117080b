// The score file lives in the browser's storage. A score file dropped on
// the page is kept; over it, a game played to its end (in virtual time, so
// it ends in moments) with a name typed at the prompt is in the table after
// the page is loaded again, and the page's control downloads that file.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

t.inBrowser(async ({ browser, server }) => {
  const url = server.origin + '/index.html?time=virtual';
  let page = await t.openPage(browser);
  await page.goto(url);
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  await t.dropLowTable(page);

  // The dropped table is the one a fresh page reads.
  await page.reload();
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame after reloading');
  t.check(t.scoreEntries(await t.pageScoreFile(page)).every((e) => e.score === 0), 'the dropped table was not kept');

  // A key starts a game. Slamming every piece, it soon overflows, and the
  // name prompt waits for its keys.
  await page.keyboard.press('Space');
  await t.until(page, () => TovlakPage.charsRead >= 1, 20000, 'the game to start');
  await t.slamUntilNamePrompt(page, () => page.keyboard.press('ArrowLeft'));
  const before = await page.evaluate(() => TovlakPage.scoresKept);
  await page.keyboard.type('Web Player');
  await page.keyboard.press('Enter');
  await t.until(page, (n) => TovlakPage.scoresKept > n, 10000, 'the new table to be kept', before);

  await page.close();
  page = await t.openPage(browser);
  await page.goto(url);
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame on the new page');
  const table = t.scoreEntries(await t.pageScoreFile(page));
  const mine = table.find((e) => e.name === 'Web Player');
  if (t.check(mine && mine.score > 0 && mine.level >= 1, 'the named game is not in the table: ' + JSON.stringify(table)))
    console.log('kept over a reload: ' + JSON.stringify(mine));
  // The page's control downloads the file as it is kept.
  const downloads = t.temporaryDirectory();
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#scores');
  const saved = path.join(downloads, 'TOVLAK.SCR');
  for (let i = 0; i < 200 && !fs.existsSync(saved); ++i) await page.waitForFunction(() => true, { polling: 'raf' });
  t.check(fs.existsSync(saved) && fs.readFileSync(saved).equals(await t.pageScoreFile(page)),
          'the downloaded TOVLAK.SCR is not the kept file');
  fs.rmSync(downloads, { recursive: true, force: true });
  const others = page.consoleLines.filter((m) => m.type !== 'log');
  t.check(others.length === 0, 'console: ' + JSON.stringify(others));

  // A table dropped while the page's own save is still on its way (a slow
  // machine: the first pass saves the table it made) is the one that stays,
  // in the page's files and in the browser's storage.
  const context = await browser.createBrowserContext();
  const slow = await t.openPage(context);
  await slow.evaluateOnNewDocument(() => {
    // Each save goes to storage at once; the page hears of it only when
    // the test lets it.
    window.heldSaves = [];
    let scores;
    Object.defineProperty(window, 'TovlakScores', {
      configurable: true,
      get: () => scores,
      set: (v) => {
        const save = v.save;
        v.save = (...args) => {
          const done = save.apply(v, args);
          return new Promise((resolve, reject) => window.heldSaves.push(() => done.then(resolve, reject)));
        };
        scores = v;
      },
    });
  });
  await slow.goto(url);
  if (await t.until(slow, () => window.heldSaves.length > 0, 20000, 'the first save')) {
    await t.dropLowTable(slow);
    const kept = await slow.evaluate(() => TovlakPage.scoresKept);
    await slow.evaluate(() => window.heldSaves.splice(0).forEach((go) => go()));
    await t.until(slow, (n) => TovlakPage.scoresKept > n, 10000, 'the held save to end', kept);
    t.check(t.scoreEntries(await t.pageScoreFile(slow)).every((e) => e.score === 0),
            'a save that ended after the drop put its table over the dropped one');
    await slow.reload();
    await t.until(slow, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame after reloading');
    t.check(t.scoreEntries(await t.pageScoreFile(slow)).every((e) => e.score === 0),
            'the dropped table is not the stored one');
  }
  await context.close();
});

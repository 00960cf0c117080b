// The score file lives in the browser's storage. A score file dropped on
// the page is kept; over it, a game played to its end (in virtual time, so
// it ends in moments) with a name typed at the prompt is in the table after
// the page is loaded again, and the page's control downloads that file.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

// A table of ten entries with no points, so that any game makes it: the
// score file's records of a 40-byte name, a 32-bit score and a 16-bit level.
function lowTable() {
  const bytes = Buffer.alloc(460);
  for (let i = 0; i < 10; ++i) bytes.write('nobody ' + i, i * 46, 'latin1');
  return bytes;
}

function entries(bytes) {
  const list = [];
  for (let i = 0; i < 10; ++i) {
    const name = bytes.subarray(i * 46, i * 46 + 40);
    list.push({ name: name.toString('latin1', 0, name.indexOf(0) < 0 ? 40 : name.indexOf(0)).trimEnd(),
                score: bytes.readInt32LE(i * 46 + 40), level: bytes.readInt16LE(i * 46 + 44) });
  }
  return list;
}

async function scoreFile(page) {
  return Buffer.from(await page.evaluate(() => TovlakPage.readFile('/scores/TOVLAK.SCR')), 'base64');
}

t.inBrowser(async ({ browser, server }) => {
  const url = server.origin + '/index.html?time=virtual';
  let page = await t.openPage(browser);
  await page.goto(url);
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  const kept = await page.evaluate(() => TovlakPage.scoresKept);
  await page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'TOVLAK.SCR'));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, cancelable: true }));
  }, Array.from(lowTable()));
  await t.until(page, (n) => TovlakPage.scoresKept > n, 10000, 'the dropped file to be kept', kept);

  // The dropped table is the one a fresh page reads.
  await page.reload();
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame after reloading');
  t.check(entries(await scoreFile(page)).every((e) => e.score === 0), 'the dropped table was not kept');

  // A key starts a game. Slamming every piece, it soon overflows, and the
  // name prompt waits for its keys; a level's banner met on the way takes
  // a slam as the key it waits for.
  await page.keyboard.press('Space');
  await t.until(page, () => TovlakPage.charsRead >= 1, 20000, 'the game to start');
  for (let i = 0; i < 500 && !(await page.evaluate(() => TovlakPage.waitingForKey)); ++i) {
    const read = await page.evaluate(() => TovlakPage.charsRead);
    await page.keyboard.press('ArrowLeft');
    await t.until(page, (n) => TovlakPage.charsRead >= n + 2 || TovlakPage.waitingForKey, 20000,
                  'the game to read a slam', read);
  }
  await t.until(page, () => TovlakPage.waitingForKey, 20000, 'the name prompt after the game');
  const before = await page.evaluate(() => TovlakPage.scoresKept);
  await page.keyboard.type('Web Player');
  await page.keyboard.press('Enter');
  await t.until(page, (n) => TovlakPage.scoresKept > n, 10000, 'the new table to be kept', before);

  await page.close();
  page = await t.openPage(browser);
  await page.goto(url);
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame on the new page');
  const table = entries(await scoreFile(page));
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
  t.check(fs.existsSync(saved) && fs.readFileSync(saved).equals(await scoreFile(page)),
          'the downloaded TOVLAK.SCR is not the kept file');
  fs.rmSync(downloads, { recursive: true, force: true });
  const others = page.consoleLines.filter((m) => m.type !== 'log');
  t.check(others.length === 0, 'console: ' + JSON.stringify(others));
});

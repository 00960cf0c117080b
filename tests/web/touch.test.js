// A game played on a phone by touches only, through the DevTools
// protocol's touch events: a tap starts it (and unlocks the sound), a drag
// up steers three rows in one go, a tap turns, the Tovlak button calls a
// Tovlak, flicks to the left slam until the game overflows, and the name is
// typed into the page's text field as a phone's keyboard does, then Enter.
// The game reaches the table; the page offers its recording, which the
// native program replays to the trace the page printed as it played.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

t.inBrowser(async ({ browser, server, tovlak, work }) => {
  const page = await t.openPage(browser, 390, 844, { touch: true, scale: 2 });
  await page.goto(server.origin + '/index.html?record=1&trace=1&pause=0&speed=instant');
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  t.check(await page.evaluate(() => TovlakPage.touchMode() && !document.getElementById('touch').hidden),
          'no touch controls on a touch screen');
  t.check(await page.evaluate(() => TovlakPage.audioState()) === 'none', 'sound before the first touch');
  await t.dropLowTable(page);

  // The middle of the picture, and a cell's height on it.
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, cell: r.height * 19 / 350 };
  });
  const reads = (what, chars, act) => t.gameReads(page, what, chars, act);
  const tap = () => page.touchscreen.tap(box.x, box.y);
  // A flick in one move, so that it stays quick on a loaded machine.
  const flick = async () => {
    await page.touchscreen.touchStart(box.x + 60, box.y);
    await page.touchscreen.touchMove(box.x - 20, box.y + 2);
    await page.touchscreen.touchEnd();
  };
  const button = async (id) => {
    const r = await page.evaluate((i) => {
      const b = document.getElementById(i).getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
    }, id);
    await page.touchscreen.tap(r.x, r.y);
  };

  // Any key: the tap starts a game, and the sound is on.
  await reads('the tap that starts a game', 1, tap);
  t.check(await page.evaluate(() => TovlakPage.audioState()) === 'running', 'the first touch did not unlock the sound');
  // Three cells and a bit up, in small moves: three Ups, one drag.
  await reads('a drag of three rows', 6, async () => {
    await page.touchscreen.touchStart(box.x, box.y);
    for (let dy = 4; dy <= 3.4 * box.cell; dy += 4) await page.touchscreen.touchMove(box.x, box.y - dy);
    await page.touchscreen.touchEnd();
  });
  await reads('a tap that turns', 1, tap);
  await reads('the Tovlak button', 1, () => button('tovlak-button'));
  await reads('a flick that slams', 2, flick);
  await t.slamUntilNamePrompt(page, flick);

  // The name entry: the text field comes, focused, in place of the pad; a
  // tap on the picture types nothing. What the keyboard puts in goes to
  // the game, Enter ends the name.
  const naming = await page.evaluate(() => ({
    shown: !document.getElementById('naming').hidden, focused: document.activeElement === document.getElementById('name'),
  }));
  t.check(naming.shown && naming.focused, 'the name field at the name entry: ' + JSON.stringify(naming));
  const before = await page.evaluate(() => TovlakPage.charsRead);
  await tap();
  for (const c of 'Thumb') await reads(c, 1, () => page.keyboard.sendCharacter(c));
  t.check(await page.evaluate((n) => TovlakPage.charsRead === n + 5, before), 'the tap at the name entry typed a key');
  const kept = await page.evaluate(() => TovlakPage.scoresKept);
  await page.keyboard.press('Enter');
  await t.until(page, (n) => TovlakPage.scoresKept > n, 10000, 'the table with the name to be kept', kept);
  const table = t.scoreEntries(await t.pageScoreFile(page));
  const mine = table.find((e) => e.name === 'Thumb');
  t.check(mine && mine.score > 0, 'the game played by touch is not in the table: ' + JSON.stringify(table));
  t.check(await page.evaluate(() => document.getElementById('naming').hidden), 'the name field stayed after Enter');

  // The recording, offered once the game ended, downloads as the page
  // wrote it.
  t.check(await page.evaluate(() => TovlakPage.recorded && !document.getElementById('replay-link').hidden),
          'no download replay control after the recorded game');
  const cdp = await page.createCDPSession();
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#replay-download');
  const saved = () => fs.readdirSync(downloads).filter((n) => n.endsWith('.replay'));
  for (let i = 0; i < 200 && saved().length === 0; ++i) await page.waitForFunction(() => true, { polling: 'raf' });
  const recorded = Buffer.from(await page.evaluate(() => TovlakPage.readFile('/tmp/recorded.replay')), 'base64');
  if (!t.check(saved().length === 1, 'download replay saved ' + JSON.stringify(saved()))) return;
  const file = path.join(downloads, saved()[0]);
  t.check(fs.readFileSync(file).equals(recorded), 'the downloaded replay is not the recording');

  // The keys the game read, in the recording: three Ups in a row from the
  // drag, the turn, R, a slam; then the name and Enter are the game over
  // screen's, after the recording.
  const text = recorded.toString('utf8');
  const codes = text.split('\n').filter((l) => l.startsWith('key ')).map((l) => Number(l.split(' ')[2]));
  t.check(/^mode game$/m.test(text) && JSON.stringify(codes.slice(0, 6)) === JSON.stringify([200, 200, 200, 32, 114, 203]) &&
          codes.slice(6).every((c) => c === 203 || c === 32), 'the game read ' + JSON.stringify(codes));
  const trace = t.runNative(tovlak, ['--replay', file, '--headless', '--trace']);
  const played = page.consoleLines.filter((m) => m.type === 'log').map((m) => m.text).join('\n') + '\n';
  t.check(/^end /m.test(played) && trace === played,
          'the native replay traces another game than the page played:\npage:\n' + played + '\nnative:\n' + trace);
  const others = page.consoleLines.filter((m) => m.type !== 'log');
  t.check(others.length === 0, 'console: ' + JSON.stringify(others));
  if (!process.exitCode)
    console.log('played by touch to the table as ' + JSON.stringify(mine) + '; ' + codes.length +
                ' keys recorded, replayed natively to the same ' + trace.split('\n').length + ' trace lines');
});

// Keys pressed through the DevTools protocol, in real time, start a game
// from the title page, steer a piece up and down, slam it and call a Tovlak
// with R; Esc ends the game. The page records the game it played; the
// recording holds those keys where the game read them, and the native
// program, replaying it, traces the pieces and the Tovlak that R called.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

t.inBrowser(async ({ browser, server, tovlak, work }) => {
  const page = await t.openPage(browser);
  await page.goto(server.origin + '/index.html?record=1&pause=0&trace=1');
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  // Each key waits until the game has read it.
  const press = (key, chars) => t.pressKey(page, key, chars);
  await press('Space', 1);
  for (const [key, chars] of [['ArrowUp', 2], ['ArrowUp', 2], ['ArrowDown', 2], ['KeyR', 1], ['ArrowLeft', 2]])
    if (!(await press(key, chars))) break;
  // The slammed piece lands (its trace line comes) and the Tovlak R called
  // comes in after it; Esc ends the game. (An Esc read while the game
  // empties the keyboard between the two is dropped: Esc again.)
  const traced = (start) => page.consoleLines.some((m) => m.type === 'log' && m.text.startsWith(start));
  // Bounded by time, not by frames: a loaded machine paints fewer of them.
  for (const deadline = Date.now() + 20000; Date.now() < deadline && !traced('piece ');)
    await page.waitForFunction(() => true, { polling: 'raf' });
  t.check(traced('piece '), 'the slammed piece did not land');
  for (let i = 0; i < 20 && !(await page.evaluate(() => TovlakPage.ended)); ++i) {
    await press('Escape', 1);
    // The game's end takes a moment; a key pressed after it would start
    // the program again.
    for (let f = 0; f < 300 && !(await page.evaluate(() => TovlakPage.ended)); ++f)
      await page.waitForFunction(() => true, { polling: 'raf' });
  }
  await t.until(page, () => TovlakPage.ended, 20000, 'the program to end after Esc');

  const recorded = path.join(work, 'keys.replay');
  fs.writeFileSync(recorded, Buffer.from(await page.evaluate(() => TovlakPage.readFile('/tmp/recorded.replay')), 'base64'));
  const text = fs.readFileSync(recorded, 'utf8');
  const codes = text.split('\n').filter((l) => l.startsWith('key ')).map((l) => Number(l.split(' ')[2]));
  t.check(/^mode game$/m.test(text), 'the recording is not of a real game:\n' + text);
  t.check(JSON.stringify(codes.slice(0, 6)) === JSON.stringify([200, 200, 208, 114, 203, 27]) &&
          codes.slice(6).every((c) => c === 27), 'the game read the keys ' + JSON.stringify(codes));
  const trace = t.runNative(tovlak, ['--replay', recorded, '--headless', '--trace']);
  t.check(/^piece /m.test(trace), 'no piece in the replayed game:\n' + trace);
  t.check(/^action Tovlak /m.test(trace), 'R called no Tovlak in the replayed game:\n' + trace);
  // The page traced the game as it played it (up to its end, where the
  // recording stops the trace), line for line as replayed.
  const played = page.consoleLines.filter((m) => m.type === 'log').map((m) => m.text).join('\n') + '\n';
  t.check(/^action Tovlak /m.test(played) && trace.startsWith(played),
          'the page played another game than the one replayed:\n' + played);
  t.check(/^level 1 /m.test(trace) && /^end result 27 /m.test(trace), 'the game did not end on Esc:\n' + trace);
  // R beeped: the speaker's 88 Hz, started and stopped, through the sound
  // the first key unlocked.
  const tones = await page.evaluate(() => TovlakPage.tones);
  t.check(tones.length >= 1 && Math.abs(tones[0].hz - 1193180 / 13532) < 0.01 && tones[0].ms > 0,
          'the beep of R: ' + JSON.stringify(tones));
  const others = page.consoleLines.filter((m) => m.type !== 'log');
  t.check(others.length === 0, 'console: ' + JSON.stringify(others));
  if (process.exitCode) console.log(JSON.stringify(page.consoleLines.filter((m) => m.type !== 'log')));
  if (!process.exitCode) console.log('keys started, steered and slammed a piece and called a Tovlak:\n' + trace);
});

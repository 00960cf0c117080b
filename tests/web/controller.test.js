// A game controller (a stand-in for the browser's Gamepad API, in the
// standard layout) plays as in the window: Start leaves the title page for
// a game, the D-pad steers and slams, X calls a Tovlak, Back is Esc. The
// page records the game; the recording holds the keystrokes the buttons
// stand for, where the game read them.
'use strict';

const t = require('./browser');

t.inBrowser(async ({ browser, server }) => {
  const page = await t.openPage(browser);
  await page.evaluateOnNewDocument(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    window.testPad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
    navigator.getGamepads = () => [window.testPad];
  });
  await page.goto(server.origin + '/index.html?record=1&pause=0');
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  // A button is pressed, then released once the game has read what it
  // stands for (an extended key is two characters).
  const push = async (button, chars, what) => {
    const read = await t.gameReads(page, what, chars,
                                   () => page.evaluate((b) => { testPad.buttons[b].pressed = true; }, button));
    await page.evaluate((b) => { testPad.buttons[b].pressed = false; }, button);
    return read;
  };
  const sequence = [[9, 1, 'Start'], [12, 2, 'D-pad up'], [13, 2, 'D-pad down'], [2, 1, 'X'], [14, 2, 'D-pad left']];
  for (const [button, chars, what] of sequence) if (!(await push(button, chars, what))) break;
  for (let i = 0; i < 20 && !(await page.evaluate(() => TovlakPage.ended)); ++i) {
    await push(8, 1, 'Back');
    // The game's end takes a moment; a key pressed after it would start
    // the program again.
    for (let f = 0; f < 300 && !(await page.evaluate(() => TovlakPage.ended)); ++f)
      await page.waitForFunction(() => true, { polling: 'raf' });
  }
  await t.until(page, () => TovlakPage.ended, 20000, 'the program to end after Back');
  const text = Buffer.from(await page.evaluate(() => TovlakPage.readFile('/tmp/recorded.replay')), 'base64')
    .toString('utf8');
  const codes = text.split('\n').filter((l) => l.startsWith('key ')).map((l) => Number(l.split(' ')[2]));
  if (t.check(JSON.stringify(codes.slice(0, 5)) === JSON.stringify([200, 208, 114, 203, 27]) &&
              codes.slice(5).every((c) => c === 27), 'the game read the keys ' + JSON.stringify(codes)))
    console.log('the controller played: ' + JSON.stringify(codes));
  const others = page.consoleLines.filter((m) => m.type !== 'log');
  t.check(others.length === 0, 'console: ' + JSON.stringify(others));
});

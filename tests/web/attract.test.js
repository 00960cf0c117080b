// A whole attract cycle in the page (the title and help pages, the pieces,
// the action pages, the table and a demonstration game to its end, until
// the title page comes again) writes no error and no warning to the
// browser's console. The page runs in virtual time, so the cycle takes
// seconds; the demonstration game's trace marks where the cycle ends.
'use strict';

const t = require('./browser');

t.inBrowser(async ({ browser, server }) => {
  const page = await t.openPage(browser);
  await page.goto(server.origin + '/index.html?time=virtual&trace=1');
  // Until the demonstration game's end line, then a second of game time
  // more, in which the title page is drawn anew.
  const deadline = Date.now() + 200000;
  let endMs = null;
  while (Date.now() < deadline) {
    await page.waitForFunction(() => true, { polling: 'raf' });
    const ms = await page.evaluate(() => TovlakPage.gameMs);
    if (endMs === null && page.consoleLines.some((m) => m.type === 'log' && m.text.startsWith('end '))) endMs = ms;
    if (endMs !== null && ms > endMs + 1000) break;
  }
  const others = page.consoleLines.filter((m) => m.type !== 'log');
  if (t.check(endMs !== null, 'the demonstration game did not end within the time allowed') &&
      t.check(others.length === 0, 'console: ' + JSON.stringify(others.slice(0, 5))))
    console.log('a whole attract cycle (' + Math.round(endMs / 1000) + ' s of game time) ' +
                'left nothing in the console but the trace');
});

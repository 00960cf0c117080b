// The title page on the page's canvas, read back unscaled, is pixel for
// pixel the native headless program's screenshot of the same page, in both
// graphics modes.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

t.inBrowser(async ({ browser, server, tovlak, work }) => {
  for (const adapter of ['vga', 'cga']) {
    // The title page stands for ten seconds; two in, it is complete.
    const shot = path.join(work, adapter + '.png');
    t.runNative(tovlak, ['--headless', '--adapter', adapter, '--scores', path.join(work, adapter + '.SCR'),
                         '--shot', '2000:' + shot, '--until', '2100']);
    const expected = t.readPng(shot);

    const page = await t.openPage(browser);
    await page.goto(server.origin + '/index.html?adapter=' + adapter);
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame (' + adapter + ')');
    // Poll until the page has drawn it all, well within the ten seconds.
    let differing = -1;
    for (let tries = 0; tries < 40; ++tries) {
      const frame = await t.pageFrame(page);
      differing = t.pixelsDiffering(frame, expected);
      if (differing === 0) break;
      await new Promise((r) => setTimeout(r, 150));
    }
    if (t.check(differing === 0, adapter + ': ' + differing + ' pixels differ from the native title page'))
      console.log(adapter + ': the title page matches the native one, ' + expected.width + ' x ' + expected.height);
    await page.close();
  }
});

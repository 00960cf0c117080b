// Photographs the page in headless Chromium for the README: the title page
// as a player first sees it, on a desktop (page.png) and on a phone held
// upright (phone-portrait.png) and sideways (phone-landscape.png), with the
// touch controls.
//   node page_screenshot.js PAGE_DIR OUT_DIR
'use strict';

const path = require('node:path');
const t = require('./browser');

const shots = [
  { name: 'page.png', width: 1200, height: 744 },
  { name: 'phone-portrait.png', width: 390, height: 844, touch: true },
  { name: 'phone-landscape.png', width: 844, height: 390, touch: true },
];

(async () => {
  const [pageDir, out] = process.argv.slice(2);
  const server = await t.serve(pageDir);
  const browser = await t.launch();
  try {
    for (const shot of shots) {
      const page = await t.openPage(browser, shot.width, shot.height, { touch: !!shot.touch });
      await page.goto(server.origin + '/index.html');
      await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
      // The title page is complete well within its ten seconds.
      await t.until(page, (start) => performance.now() > start + 2000, 10000, 'the title page',
                    await page.evaluate(() => performance.now()));
      await page.screenshot({ path: path.join(out, shot.name) });
      await page.close();
    }
  } finally {
    await t.close(browser);
    server.close();
  }
})().catch((err) => { t.fail(err.stack || String(err)); });

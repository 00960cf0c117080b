// Photographs the page in headless Chromium for the README: the title page
// as a player first sees it.
//   node page_screenshot.js PAGE_DIR OUT.png
'use strict';

const t = require('./browser');

(async () => {
  const [pageDir, out] = process.argv.slice(2);
  const server = await t.serve(pageDir);
  const browser = await t.launch();
  try {
    const page = await t.openPage(browser, 1200, 744);
    await page.goto(server.origin + '/index.html');
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
    // The title page is complete well within its ten seconds.
    await t.until(page, (start) => performance.now() > start + 2000, 10000, 'the title page', await page.evaluate(() => performance.now()));
    await page.screenshot({ path: out });
  } finally {
    await t.close(browser);
    server.close();
  }
})().catch((err) => { t.fail(err.stack || String(err)); });

// The board's page /board in headless Chromium: its size and the time from
// navigation to its first paint, the median of RUNS loads, at a phone's
// viewport and at a desktop's. Run by bench/board_page_bench.sh.
//   node board_page_bench.js ORIGIN [RUNS]
'use strict';

const t = require('../tests/web/browser');

(async () => {
  const [origin, runs = '20'] = process.argv.slice(2);
  const browser = await t.launch();
  try {
    for (const [width, height, touch] of [[390, 844, true], [1280, 800, false]]) {
      const paints = [];
      let bytes = 0;
      for (let i = 0; i < Number(runs); ++i) {
        const context = await browser.createBrowserContext();
        const page = await t.openPage(context, width, height, { touch });
        const response = await page.goto(origin + '/board', { waitUntil: 'load' });
        bytes = (await response.buffer()).length;
        paints.push(await page.evaluate(() => new Promise((resolve) => {
          new PerformanceObserver((list) => {
            const p = list.getEntriesByName('first-contentful-paint')[0];
            if (p) resolve(p.startTime);
          }).observe({ type: 'paint', buffered: true });
          setTimeout(() => resolve(NaN), 5000);
        })));
        await context.close();
      }
      paints.sort((a, b) => a - b);
      console.log(`/board at ${width} x ${height}: ${bytes} bytes, first paint ${paints[paints.length >> 1].toFixed(1)} ms ` +
                  `(median of ${runs}; ${paints[0].toFixed(1)} to ${paints[paints.length - 1].toFixed(1)})`);
    }
  } finally {
    await t.close(browser);
  }
})().catch((err) => {
  console.error(err.stack || String(err));
  process.exitCode = 1;
});

// The browser page in headless Chromium: bytes transferred (compressed as
// a browser asks), time from navigation to the first frame, and the CPU of
// the page's renderer process (and of all of Chromium) over a stretch of a
// recorded game played at its own pace; then how long a whole recorded
// game (beside the first) takes from its first picture to its end, which
// drawing time decides. Run by bench/web_bench.sh.
//   node web_bench.js PAGE_DIR REPLAY SECONDS [WHOLE_REPLAY]
'use strict';

const path = require('node:path');
const t = require('../tests/web/browser');

(async () => {
  const [pageDir, replay, seconds, whole] = process.argv.slice(2);
  const server = await t.serve(pageDir, { replays: path.dirname(replay) });
  const browser = await t.launch();
  try {
    const session = await browser.target().createCDPSession();
    const cpu = async () => {
      const { processInfo } = await session.send('SystemInfo.getProcessInfo');
      let renderer = 0, all = 0;
      for (const p of processInfo) {
        all += p.cpuTime;
        if (p.type === 'renderer') renderer += p.cpuTime;
      }
      return { renderer, all };
    };

    // A first visit, as a player's: the page, its scripts and the .wasm.
    const page = await t.openPage(browser, Number(process.env.VW || 1024), Number(process.env.VH || 792));
    const before = server.bytesSent;
    await page.goto(server.origin + '/index.html');
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
    const firstFrame = await page.evaluate(() => TovlakPage.firstFrameAt);
    const total = server.bytesSent - before;
    const sent = { ...server.sentByFile };

    // The recorded game, at its own pace, in real time. How late the game's
    // exact waits end (pace ticks, delays) is noted as well, and when the
    // program ends.
    await page.evaluateOnNewDocument(() => {
      window.benchLateness = [];
      const wrap = setInterval(() => {
        if (!window.TovlakPage) return;
        clearInterval(wrap);
        const sleepUntil = TovlakPage.sleepUntil;
        TovlakPage.sleepUntil = (deadline, flags) => sleepUntil(deadline, flags).then(() => {
          if (flags & 2) benchLateness.push(performance.now() - deadline);
        });
        const programEnded = TovlakPage.programEnded;
        TovlakPage.programEnded = (...args) => {
          window.benchEndedAt = performance.now();
          return programEnded(...args);
        };
      }, 0);
    });
    await page.goto(server.origin + '/index.html?pause=0&replay=replays/' + path.basename(replay));
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the replay');
    // Nothing but the game runs in the page meanwhile: no polling from here.
    const c0 = await cpu(), t0 = Date.now();
    await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
    const c1 = await cpu(), s = (Date.now() - t0) / 1000;
    if (await page.evaluate(() => TovlakPage.ended)) t.fail('the replay ended within the measured stretch');
    const late = (await page.evaluate(() => benchLateness)).sort((a, b) => a - b);
    const at = (q) => (late.length ? late[Math.min(late.length - 1, Math.floor(q * late.length))] : 0).toFixed(3);
    const kb = (n) => (n / 1024).toFixed(1) + ' KB';
    console.log('page first frame ' + firstFrame.toFixed(0) + ' ms after navigation; transferred ' + kb(total) +
                ' (' + Object.entries(sent).map(([n, b]) => n + ' ' + kb(b)).join(', ') + ')');
    console.log('page CPU over ' + s.toFixed(1) + ' s of the replay: renderer ' +
                (100 * (c1.renderer - c0.renderer) / s).toFixed(1) + ' %, all of Chromium ' +
                (100 * (c1.all - c0.all) / s).toFixed(1) + ' %');
    console.log('page exact waits: ' + late.length + ', ended after their moment by median ' + at(0.5) +
                ' ms, 99th percentile ' + at(0.99) + ' ms, at most ' + at(1) + ' ms');

    if (whole) {
      await page.goto(server.origin + '/index.html?pause=0&replay=replays/' + whole);
      // Looked at from here now and then: polling inside the page (as
      // waitForFunction does) makes the game's timers late.
      let ms = null;
      for (const end = Date.now() + 600000; ms === null && Date.now() < end;) {
        await new Promise((resolve) => setTimeout(resolve, 250));
        ms = await page.evaluate(() => (window.benchEndedAt ? benchEndedAt - TovlakPage.firstFrameAt : null));
      }
      if (ms === null) throw new Error(whole + ' did not end');
      console.log('page played ' + whole + ' in ' + (ms / 1000).toFixed(2) + ' s from its first picture to its end');
    }
  } finally {
    await t.close(browser);
    server.close();
  }
})().catch((err) => { t.fail(err.stack || String(err)); });

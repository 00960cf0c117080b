// The browser page in headless Chromium: bytes transferred (compressed as
// a browser asks), time from navigation to the first frame, and the CPU of
// the page's renderer process (and of all of Chromium) over a stretch of a
// recorded game played at its own pace, on a desktop's viewport and again
// on a phone's with its touch controls showing (and nobody touching them);
// then how long a whole recorded game (beside the first) takes from its
// first picture to its end, which drawing time decides. Run by
// bench/web_bench.sh.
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
    // (The service worker, which would fetch the site again for offline
    // play once the first picture is up, is kept out of it here.)
    const page = await t.openPage(browser, Number(process.env.VW || 1024), Number(process.env.VH || 792));
    const noWorker = () => { navigator.serviceWorker.register = () => new Promise(() => {}); };
    await page.evaluateOnNewDocument(noWorker);
    const before = server.bytesSent;
    await page.goto(server.origin + '/index.html');
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
    const firstFrame = await page.evaluate(() => TovlakPage.firstFrameAt);
    const total = server.bytesSent - before;
    const sent = { ...server.sentByFile };
    // The same with the worker, in a context of its own, until it has taken
    // the page: the whole of a first visit.
    const context = await browser.createBrowserContext();
    const kept = await t.openPage(context);
    const keptBefore = server.bytesSent;
    await kept.goto(server.origin + '/index.html');
    await t.until(kept, () => navigator.serviceWorker.controller !== null, 20000, 'the service worker');
    const withWorker = server.bytesSent - keptBefore;
    await context.close();

    // The recorded game, at its own pace, in real time. How late the game's
    // exact waits end (pace ticks, delays) is noted as well, and when the
    // program ends.
    const watch = () => {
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
    };
    await page.evaluateOnNewDocument(watch);
    const kb = (n) => (n / 1024).toFixed(1) + ' KB';
    console.log('page first frame ' + firstFrame.toFixed(0) + ' ms after navigation; transferred ' + kb(total) +
                ' (' + Object.entries(sent).map(([n, b]) => n + ' ' + kb(b)).join(', ') + ')');
    console.log('page with its offline copy (the service worker fetches the site again; this server forbids ' +
                'caching): ' + kb(withWorker) + ' in all');
    const stretch = async (on, what) => {
      await on.goto(server.origin + '/index.html?pause=0&replay=replays/' + path.basename(replay));
      await t.until(on, () => TovlakPage.firstFrameAt !== null, 20000, 'the replay');
      // Nothing but the game runs in the page meanwhile: no polling from here.
      const c0 = await cpu(), t0 = Date.now();
      await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
      const c1 = await cpu(), s = (Date.now() - t0) / 1000;
      if (await on.evaluate(() => TovlakPage.ended)) t.fail('the replay ended within the measured stretch');
      const late = (await on.evaluate(() => benchLateness)).sort((a, b) => a - b);
      const at = (q) => (late.length ? late[Math.min(late.length - 1, Math.floor(q * late.length))] : 0).toFixed(3);
      console.log('page CPU ' + what + ' over ' + s.toFixed(1) + ' s of the replay: renderer ' +
                  (100 * (c1.renderer - c0.renderer) / s).toFixed(2) + ' %, all of Chromium ' +
                  (100 * (c1.all - c0.all) / s).toFixed(1) + ' %');
      console.log('page exact waits ' + what + ': ' + late.length + ', ended after their moment by median ' + at(0.5) +
                  ' ms, 99th percentile ' + at(0.99) + ' ms, at most ' + at(1) + ' ms');
    };
    // Each stretch in a page of its own, as a player's tab opened on the
    // game, so that nothing the first visit left in its renderer (its
    // module and picture still to be collected) counts with the stretch.
    await page.close();
    const desktop = await t.openPage(browser, Number(process.env.VW || 1024), Number(process.env.VH || 792));
    await desktop.evaluateOnNewDocument(noWorker);
    await desktop.evaluateOnNewDocument(watch);
    await stretch(desktop, 'at ' + desktop.viewport().width + ' x ' + desktop.viewport().height);
    await desktop.close();

    // A phone's viewport, the same picture without and with the touch
    // controls showing (nobody touching them).
    for (const touch of [false, true]) {
      const phone = await t.openPage(browser, 390, 844, { touch, scale: 3 });
      await phone.evaluateOnNewDocument(noWorker);
      await phone.evaluateOnNewDocument(watch);
      await stretch(phone, "at a phone's 390 x 844 " + (touch ? 'with' : 'without') + ' the touch controls');
      if ((await phone.evaluate(() => TovlakPage.touchMode())) !== touch) t.fail('touch controls ' + (touch ? 'missing' : 'shown'));
      await phone.close();
    }

    if (whole) {
      const desk = await t.openPage(browser, Number(process.env.VW || 1024), Number(process.env.VH || 792));
      await desk.evaluateOnNewDocument(noWorker);
      await desk.evaluateOnNewDocument(watch);
      await desk.goto(server.origin + '/index.html?pause=0&replay=replays/' + whole);
      // Looked at from here now and then: polling inside the page (as
      // waitForFunction does) makes the game's timers late.
      let ms = null;
      for (const end = Date.now() + 600000; ms === null && Date.now() < end;) {
        await new Promise((resolve) => setTimeout(resolve, 250));
        ms = await desk.evaluate(() => (window.benchEndedAt ? benchEndedAt - TovlakPage.firstFrameAt : null));
      }
      if (ms === null) throw new Error(whole + ' did not end');
      console.log('page played ' + whole + ' in ' + (ms / 1000).toFixed(2) + ' s from its first picture to its end');
    }
  } finally {
    await t.close(browser);
    server.close();
  }
})().catch((err) => { t.fail(err.stack || String(err)); });

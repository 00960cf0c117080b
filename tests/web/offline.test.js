// The page installs as an app and plays offline. After one visit its
// service worker holds the site: with the network cut (DevTools offline
// emulation, and a server that answers nothing) a reload shows the title
// page, pixel for pixel the native one, and a key starts a game that reads
// the next key. Chromium finds nothing that keeps the page from being
// installed. The worker leaves a server's /api/ to the network, online and
// off. A new build served later is taken: the page says so, the next load
// is the new build's, and the old build's cache is gone.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

t.inBrowser(async ({ browser, server, tovlak, work, site }) => {
  const page = await t.openPage(browser);
  const failed = [];
  page.on('requestfailed', (r) => failed.push(new URL(r.url()).pathname + new URL(r.url()).search));
  const cdp = await page.createCDPSession();
  await page.goto(server.origin + '/');
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  await t.until(page, () => navigator.serviceWorker.controller !== null, 20000, 'the service worker to take the page');

  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  t.check(installabilityErrors.length === 0, 'not installable: ' + JSON.stringify(installabilityErrors));
  const manifest = await page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()));
  t.check(manifest.icons.map((i) => i.sizes).join(' ') === '192x192 512x512' &&
          ['fullscreen', 'standalone'].includes(manifest.display), 'the manifest: ' + JSON.stringify(manifest));

  // The worker answers nothing under /api/ from its cache.
  const ask = () => page.evaluate(() => fetch('api/ping').then((r) => r.text(), () => 'failed'));
  const answers = [await ask(), await ask()];
  t.check(JSON.stringify(answers) === '["pong 1","pong 2"]', 'api/ping answered ' + JSON.stringify(answers));

  // The network cut: nothing reaches the server now.
  server.down = true;
  let reached = 0;
  server.on('connection', () => { if (server.down) ++reached; });
  await page.setOfflineMode(true);
  await page.reload();
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame offline');
  const shot = path.join(work, 'title.png');
  t.runNative(tovlak, ['--headless', '--scores', path.join(work, 'TOVLAK.SCR'), '--shot', '2000:' + shot, '--until', '2100']);
  const expected = t.readPng(shot);
  let differing = -1;
  for (let tries = 0; tries < 40 && differing !== 0; ++tries) {
    differing = t.pixelsDiffering(await t.pageFrame(page), expected);
    if (differing) await new Promise((r) => setTimeout(r, 150));
  }
  t.check(differing === 0, 'offline, ' + differing + ' pixels differ from the native title page');
  if (await t.pressKey(page, 'Space', 1)) await t.pressKey(page, 'ArrowUp', 2);
  t.check(await ask() === 'failed', 'offline, api/ping was answered');
  t.check(reached === 0, 'offline, the page reached the server ' + reached + ' times');

  // A new build on the server: its worker takes over and says so; the
  // next load is the new page, and only the new build's cache is left.
  server.down = false;
  await page.setOfflineMode(false);
  const before = await page.evaluate(() => caches.keys());
  const index = path.join(site, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<meta name="build" content="next"><title>'));
  const worker = path.join(site, 'tovlak-sw.js');
  fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const build = '[0-9a-f]+'/, "const build = 'next'"));
  await page.reload();
  await t.until(page, () => /new version/.test(document.getElementById('message').textContent), 20000,
                'the page to say that a new version is ready');
  await page.reload();
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame of the new build');
  const next = await page.evaluate(() => document.querySelector('meta[name=build]') !== null);
  const after = await page.evaluate(() => caches.keys());
  t.check(next && JSON.stringify(after) === '["tovlak-next"]' && before.length === 1 &&
          before[0] !== 'tovlak-next', 'the new build was not taken: caches ' + JSON.stringify(before) + ' then ' +
          JSON.stringify(after));
  // (The test's own reading of the canvas draws a warning, and its own
  // request to the cut network an error; so may the page's question
  // whether a board serves it, which DevTools' offline emulation does not
  // keep from asking, as navigator.onLine says online.)
  const asked = failed.filter((f) => f !== '/api/boards/all?limit=1');
  t.check(JSON.stringify(asked) === '["/api/ping"]', 'offline, the page asked for ' + JSON.stringify(failed));
  let ownRequest = failed.length;
  const others = page.consoleLines.filter((m) => m.type !== 'log' && !/^Canvas2D: Multiple readback/.test(m.text) &&
                                          !(/ERR_INTERNET_DISCONNECTED/.test(m.text) && ownRequest-- > 0));
  t.check(others.length === 0, 'console: ' + JSON.stringify(others));
  if (!process.exitCode)
    console.log('installable; offline the title page showed and a game started; the new build ' + after[0] + ' took over');
}, ({ pageDir, work }) => {
  // A copy of the site, which the test changes into a new build.
  const site = path.join(work, 'site');
  fs.cpSync(pageDir, site, { recursive: true });
  let pings = 0;
  const routes = { '/api/ping': (req, res) => res.end('pong ' + ++pings) };
  return { root: site, site, routes };
});

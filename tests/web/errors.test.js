// What goes wrong says so in one line on the page, never a blank page: a
// browser without WebAssembly, a failed download of the .wasm, storage
// refused (where the game still plays, keeping scores for the visit). A
// replay the address names that cannot play (missing, on a server that
// does not let the page read it, not a recording, far too large) ends the
// program with one message that names the address and the cause, and it
// stays: "The replay has ended" never shows. A 200 MB replay is refused
// from its length, one without a length once the limit is read, and
// neither is read whole; a dropped file over the limit is not read.
'use strict';

const path = require('node:path');
const t = require('./browser');

const limit = 4 * 1024 * 1024;
const huge = 200 * 1024 * 1024;

// Sends a replay's first line and then bytes up to size, as fast as the
// page takes them; counts what it sent in sent.bytes.
function endless(size, sent, withLength) {
  return (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store',
                         ...(withLength ? { 'Content-Length': size } : {}) });
    const chunk = Buffer.alloc(64 * 1024, 'key 1 32\n');
    Buffer.from('tovlak-replay 1\n').copy(chunk);
    let left = size;
    const more = () => {
      while (left > 0) {
        const part = chunk.subarray(0, Math.min(left, chunk.length));
        left -= part.length;
        sent.bytes += part.length;
        if (!res.write(part)) {
          res.once('drain', more);
          return;
        }
      }
      res.end();
    };
    more();
  };
}

const sentWithLength = { bytes: 0 }, sentWithout = { bytes: 0 };

const cases = [
  { name: 'no WebAssembly', prepare: () => { delete window.WebAssembly; }, says: /cannot run WebAssembly/, plays: false },
  { name: 'no .wasm', blockWasm: true, says: /could not be loaded \(tovlak\.wasm: 404/, plays: false },
  { name: 'storage refused', prepare: () => { Object.defineProperty(window, 'indexedDB', { get: () => undefined }); },
    says: /refused storage/, plays: true },
  { name: 'a missing replay', replay: () => 'replays/none.replay',
    ends: /^The replay replays\/none\.replay was not loaded: 404 Not Found\. /, plays: true },
  { name: 'a replay on another server', replay: ({ other }) => other.origin + '/demo_902.replay',
    ends: /^The replay http:\/\/127\.0\.0\.1:\d+\/demo_902\.replay was not loaded: the browser could not fetch it/,
    plays: true },
  { name: 'a file that is no replay', replay: () => 'tovlak.wasm',
    ends: /^The replay tovlak\.wasm cannot be played: it is no recorded game \(line 1: /, plays: true },
  { name: 'a 200 MB replay', replay: () => 'huge.replay', sent: sentWithLength,
    ends: /^The replay huge\.replay was not loaded: it is larger than 4 MB/, plays: true },
  { name: 'a 200 MB replay without its length', replay: () => 'endless.replay', sent: sentWithout,
    ends: /^The replay endless\.replay was not loaded: it is larger than 4 MB/, plays: true },
  { name: 'a dropped file over the limit', drop: true, says: /^The file big\.replay was not read: it is larger than 4 MB/,
    plays: true },
];

t.inBrowser(async ({ browser, server, replays }) => {
  // The recorded games on a server of another origin, which grants no access.
  const other = await t.serve(path.join(replays, 'reference'));
  try {
    for (const c of cases) {
      // Each in a browser context of its own: no service worker of another
      // case answers for the network.
      const context = await browser.createBrowserContext();
      const page = await t.openPage(context);
      if (c.prepare) await page.evaluateOnNewDocument(c.prepare);
      if (c.blockWasm) {
        await page.setRequestInterception(true);
        page.on('request', (r) => (r.url().endsWith('.wasm')
          ? r.respond({ status: 404, contentType: 'text/plain', body: 'not found' }) : r.continue()));
      }
      const started = Date.now();
      await page.goto(server.origin + '/index.html' + (c.replay ? '?replay=' + encodeURIComponent(c.replay({ other })) : ''));
      if (c.drop) {
        await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, c.name + ': the game');
        const big = Buffer.alloc(limit + 1, 'key 1 32\n');
        Buffer.from('tovlak-replay 1\n').copy(big);
        await page.evaluate((n) => {
          const data = new DataTransfer();
          data.items.add(new File([new Uint8Array(n)], 'big.replay'));
          window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, cancelable: true }));
        }, big.length);
      }
      let line = null;
      if (c.says) {
        const shown = await t.until(page, (re) => new RegExp(re).test(document.getElementById('message').textContent) &&
                                    !document.getElementById('message').hidden, 20000, c.name + ': its message',
                                    c.says.source);
        if (c.plays) await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, c.name + ': the game');
        if (shown) line = await page.evaluate(() => document.getElementById('message').textContent);
      } else {
        // The program ends at once, saying why; a moment later that is
        // still all it says.
        if (await t.until(page, () => TovlakPage.ended, 20000, c.name + ': the end of the program')) {
          await new Promise((r) => setTimeout(r, 500));
          const shown = await page.evaluate(() => ({
            ended: document.getElementById('ended').textContent,
            message: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent,
          }));
          if (t.check(c.ends.test(shown.ended) && !/has ended/.test(shown.ended + shown.message) && shown.message === '',
                      c.name + ': the page says ' + JSON.stringify(shown)))
            line = shown.ended;
          // A key takes the message away and starts the program, whose
          // title page then takes a key.
          await page.keyboard.press('Space');
          if (await t.until(page, () => !TovlakPage.ended && TovlakPage.firstFrameAt !== null, 20000,
                            c.name + ': the game after the message'))
            await t.pressKey(page, 'Space', 1);
        }
      }
      if (c.sent) {
        t.check(c.sent.bytes < huge / 4, c.name + ': the server sent ' + c.sent.bytes + ' bytes');
        line += ' (' + (c.sent.bytes / 1048576).toFixed(1) + ' MB sent, ' + (Date.now() - started) + ' ms)';
      }
      if (line) console.log(c.name + ': "' + line + '"');
      await context.close();
    }
  } finally {
    other.close();
  }
}, () => ({
  routes: { '/huge.replay': endless(huge, sentWithLength, true), '/endless.replay': endless(huge, sentWithout, false) },
}));

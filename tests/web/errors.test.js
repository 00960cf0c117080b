// What goes wrong says so in one line on the page, never a blank page: a
// browser without WebAssembly, a failed download of the .wasm, storage
// refused (where the game still plays, keeping scores for the visit). A
// replay the address names that cannot play (missing, on a server that
// does not let the page read it, not a recording, far too large) ends the
// program with one message that names the address and the cause, and it
// stays: "The replay has ended" never shows. A 200 MB replay is refused
// from its length, one without a length once the limit is read, and
// neither is read whole; a dropped file over the limit is not read. The
// limit is the program's own, as its module gives it: a replay of exactly
// that many bytes plays to its end, on the page as in the native program,
// one byte more is refused by both.
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

const huge = 200 * 1024 * 1024;
// The program's limit of a recording, read from the module in the body.
let limit = null;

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

// A short recorded game padded with comment lines to size bytes.
function padded(replays, size) {
  const game = fs.readFileSync(path.join(replays, 'reference', 'demo_904.replay'));
  const bytes = Buffer.alloc(size, '#');
  game.copy(bytes);
  for (let at = game.length + 999; at < size; at += 1000) bytes[at] = 0x0a;
  bytes[size - 1] = 0x0a;
  return bytes;
}

// Answers with bytes() whole, with its length or in chunks without one.
function file(bytes, withLength) {
  return (req, res) => {
    const body = bytes();
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store',
                         ...(withLength ? { 'Content-Length': body.length } : {}) });
    for (let at = 0; at < body.length; at += 64 * 1024) res.write(body.subarray(at, at + 64 * 1024));
    res.end();
  };
}

const sentWithLength = { bytes: 0 }, sentWithout = { bytes: 0 };
const files = { largest: null, over: null };

const cases = () => [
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
    ends: new RegExp('^The replay huge\\.replay was not loaded: it is larger than ' + megabytes(limit)), plays: true },
  { name: 'a 200 MB replay without its length', replay: () => 'endless.replay', sent: sentWithout,
    ends: new RegExp('^The replay endless\\.replay was not loaded: it is larger than ' + megabytes(limit)), plays: true },
  { name: 'a dropped file over the limit', drop: true,
    says: new RegExp('^The file big\\.replay was not read: it is larger than ' + megabytes(limit)), plays: true },
  { name: 'a replay one byte over the limit', replay: () => 'over.replay',
    ends: new RegExp('^The replay over\\.replay was not loaded: it is larger than ' + megabytes(limit)), plays: true },
  { name: 'a replay one byte over the limit, without its length', replay: () => 'over-chunked.replay',
    ends: new RegExp('^The replay over-chunked\\.replay was not loaded: it is larger than ' + megabytes(limit)),
    plays: true },
];

// The page's words for a size, as it says it.
const megabytes = (n) => (n / (1024 * 1024)).toFixed(n < 1024 * 1024 ? 1 : 0) + ' MB';

// The program's limit: from its module, on a page that has loaded it.
async function programLimit(browser, server) {
  const context = await browser.createBrowserContext();
  const page = await t.openPage(context);
  await page.goto(server.origin + '/index.html');
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the game');
  const n = await page.evaluate(() => Module._tovlak_max_recording_bytes());
  await context.close();
  return n;
}

// A replay of exactly the limit plays to its end on the page, with its
// length given and without, tracing as the native program does; the
// native program takes it too, and refuses one byte more.
async function largestPlays(browser, server, tovlak, work) {
  const largest = path.join(work, 'largest.replay'), over = path.join(work, 'over.replay');
  fs.writeFileSync(largest, files.largest);
  fs.writeFileSync(over, files.over);
  const expected = t.runNative(tovlak, ['--replay', largest, '--headless', '--trace']).split('\n').filter((l) => l);
  const refusal = spawnSync(tovlak, ['--replay', over, '--headless', '--trace'], { encoding: 'utf8' });
  const refused = refusal.status !== 0 ? refusal.stderr : '';
  t.check(expected.length > 10 && /longer than any game can make it/.test(refused),
          'the native program: ' + expected.length + ' trace lines of the largest replay, and of one byte more "' +
          refused.trim() + '"');
  for (const address of ['largest.replay', 'largest-chunked.replay']) {
    const context = await browser.createBrowserContext();
    const page = await t.openPage(context);
    await page.goto(server.origin + '/index.html?replay=' + address + '&time=virtual&trace=1');
    if (await t.until(page, () => TovlakPage.ended, 60000, address + ': the end of the replay')) {
      const ended = await page.evaluate(() => document.getElementById('ended').textContent);
      const lines = page.consoleLines.filter((m) => m.type === 'log').map((m) => m.text);
      if (t.check(/^The replay has ended/.test(ended) && lines.join('\n') === expected.join('\n'),
                  address + ' (' + limit + ' bytes): the page says "' + ended + '" after ' + lines.length +
                  ' trace lines, native ' + expected.length))
        console.log(address + ': ' + limit + ' bytes, the program\'s limit, played to its end as natively');
    }
    await context.close();
  }
}

t.inBrowser(async ({ browser, server, replays, tovlak, work }) => {
  limit = await programLimit(browser, server);
  if (!t.check(Number.isSafeInteger(limit) && limit > 0, 'the module gives the limit ' + limit)) return;
  files.largest = padded(replays, limit);
  files.over = padded(replays, limit + 1);
  await largestPlays(browser, server, tovlak, work);
  // The recorded games on a server of another origin, which grants no access.
  const other = await t.serve(path.join(replays, 'reference'));
  try {
    for (const c of cases()) {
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
  routes: { '/huge.replay': endless(huge, sentWithLength, true), '/endless.replay': endless(huge, sentWithout, false),
            '/largest.replay': file(() => files.largest, true), '/largest-chunked.replay': file(() => files.largest, false),
            '/over.replay': file(() => files.over, true), '/over-chunked.replay': file(() => files.over, false) },
}));

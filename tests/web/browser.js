// What the browser tests share: a local web server for the page, headless
// Chromium driven through the DevTools protocol, and running the native
// program for what the page must match.
'use strict';

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

// The exit code by which CTest knows a skipped test.
const SKIP = 77;

// Ends a test whose tool is missing: skipped, or failed where every tool is
// required (TOVLAK_REQUIRE_TOOLS=1, as in `make test`).
function missingTool(line) {
    const required = process.env.TOVLAK_REQUIRE_TOOLS === '1';
    console.log((required ? 'FAIL: ' : 'SKIP: ') + line);
    process.exit(required ? 1 : SKIP);
}

function fail(text) {
  console.error('FAIL: ' + text);
  process.exitCode = 1;
}

function check(condition, text) {
  if (!condition) fail(text);
  return condition;
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.replay': 'text/plain', '.trace': 'text/plain', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// Serves the page's folder on 127.0.0.1, compressed as a browser asks, and
// counts the bytes it sends; folders[prefix] serves another folder under
// /prefix/, and routes[path] answers a path itself (req, res). A folder's
// address serves its index.html. With server.down set it answers nothing,
// as with the network cut.
function serve(root, folders = {}, routes = {}) {
  const server = http.createServer((req, res) => {
    if (server.down) {
      req.socket.destroy();
      return;
    }
    const url = new URL(req.url, 'http://127.0.0.1');
    if (routes[url.pathname]) {
      routes[url.pathname](req, res);
      return;
    }
    const parts = decodeURIComponent(url.pathname).split('/').filter((p) => p && p !== '..' && p !== '.');
    let base = root;
    if (parts.length > 1 && folders[parts[0]]) base = folders[parts.shift()];
    if (url.pathname.endsWith('/')) parts.push('index.html');
    const file = path.join(base, ...parts);
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        res.end('not found');
        return;
      }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                        'Cache-Control': 'no-store' };
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        body = zlib.gzipSync(body, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      server.bytesSent += body.length;
      const name = path.basename(file);
      server.sentByFile[name] = (server.sentByFile[name] || 0) + body.length;
      res.writeHead(200, headers);
      res.end(body);
    });
  });
  server.bytesSent = 0;
  server.sentByFile = {};
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.origin = 'http://127.0.0.1:' + server.address().port;
    resolve(server);
  }));
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const found = spawnSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' });
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  return null;
}

// Starts headless Chromium on a fresh profile; on failure prints one line
// and ends the test as skipped.
async function launch() {
  const executablePath = chromiumPath();
  if (!executablePath) {
      missingTool('Chromium cannot start: no chromium on PATH');
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovlak-chromium-'));
  // Started through setpriv, so that the browser is killed when this test's
  // process ends, however it ends.
  const started = path.join(profile, 'chromium-with-parent');
  fs.writeFileSync(
      started, '#!/bin/sh\nexec /usr/bin/setpriv --pdeathsig KILL ' + JSON.stringify(executablePath) + ' "$@"\n',
      {mode: 0o755});
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser;
  try {
      browser = await puppeteer.launch(
          {executablePath: started, args, headless: true, defaultViewport: null, protocolTimeout: 240000});
  } catch (err) {
      fs.rmSync(profile, {recursive: true, force: true});
      missingTool('Chromium cannot start: ' + String(err.message || err).split('\n')[0]);
  }
  browser.profile = profile;
  return browser;
}

async function close(browser) {
  await browser.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
}

// A page of the browser (or of a browser context) with its console
// collected; with touch, a phone's: a touch screen and a mobile viewport.
async function openPage(browser, width = 1280, height = 744, { touch = false, scale = 1 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, hasTouch: touch, isMobile: touch, deviceScaleFactor: scale });
  page.consoleLines = [];
  page.on('console', (m) => page.consoleLines.push({ type: m.type(), text: m.text(), url: m.location().url || '' }));
  page.on('pageerror', (e) => page.consoleLines.push({ type: 'pageerror', text: String(e) }));
  return page;
}

// Waits until fn(...args) is true in the page, polling, at most timeout ms.
async function until(page, fn, timeout, what, ...args) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 50 }, ...args);
    return true;
  } catch (err) {
    const state = await page.evaluate(() => JSON.stringify({
      suspended: TovlakPage.suspended(), hidden: document.hidden, focus: document.hasFocus(),
      gameMs: TovlakPage.gameMs, charsRead: TovlakPage.charsRead, waitingForKey: TovlakPage.waitingForKey,
      ended: TovlakPage.ended, message: document.getElementById('message').textContent,
    })).catch((e) => String(e));
    fail('timed out waiting for ' + what + ': ' + state);
    return false;
  }
}

// Does act() and waits until the game has read chars more characters (an
// extended key is two, 0 and its scan code); false when it did not.
async function gameReads(page, what, chars, act) {
  const before = await page.evaluate(() => TovlakPage.charsRead);
  await act();
  return until(page, (n) => TovlakPage.charsRead >= n, 15000, 'the game to read ' + what, before + chars);
}

// A key pressed through the DevTools protocol, waited for until the game
// has read it.
function pressKey(page, key, chars) {
  return gameReads(page, key, chars, () => page.keyboard.press(key));
}

// The program's output when run natively.
function runNative(tovlak, args) {
  return execFileSync(tovlak, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
}

// An 8-bit RGB PNG, as the native program writes them: { width, height,
// rgb } with three bytes a pixel.
function readPng(file) {
  const data = fs.readFileSync(file);
  let at = 8, width = 0, height = 0;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at), type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error(file + ': not 8-bit RGB');
    } else if (type === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3, rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0, b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let p = 0;
      if (filter === 1) p = a; else if (filter === 2) p = b; else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgb[y * stride + x] = (line[x] + p) & 0xFF;
    }
  }
  return { width, height, rgb };
}

// The page's picture, unscaled, as { width, height, rgb }.
async function pageFrame(page) {
  const f = await page.evaluate(() => TovlakPage.frame());
  const rgba = Buffer.from(f.rgba, 'base64'), rgb = Buffer.alloc(f.width * f.height * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return { width: f.width, height: f.height, rgb };
}

// The number of differing pixels of two pictures (all when sizes differ).
function pixelsDiffering(a, b) {
  if (a.width !== b.width || a.height !== b.height) return a.width * a.height;
  let n = 0;
  for (let i = 0; i < a.rgb.length; i += 3)
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) ++n;
  return n;
}

// A table of ten entries with no points, so that any game makes it: the
// score file's records of a 40-byte name, a 32-bit score and a 16-bit level.
function lowScoreTable() {
  const bytes = Buffer.alloc(460);
  for (let i = 0; i < 10; ++i) bytes.write('nobody ' + i, i * 46, 'latin1');
  return bytes;
}

// The entries of a score file's bytes: { name, score, level }.
function scoreEntries(bytes) {
  const list = [];
  for (let i = 0; i < 10; ++i) {
    const name = bytes.subarray(i * 46, i * 46 + 40);
    list.push({ name: name.toString('latin1', 0, name.indexOf(0) < 0 ? 40 : name.indexOf(0)).trimEnd(),
                score: bytes.readInt32LE(i * 46 + 40), level: bytes.readInt16LE(i * 46 + 44) });
  }
  return list;
}

// The score file as the game in the page has it.
async function pageScoreFile(page) {
  return Buffer.from(await page.evaluate(() => TovlakPage.readFile('/scores/TOVLAK.SCR')), 'base64');
}

// Drops a file of these bytes on the page, as a player drops one.
function dropFile(page, name, bytes) {
  return page.evaluate((n, b) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(b)], n));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, cancelable: true }));
  }, name, Array.from(bytes));
}

// Drops a table of no points on the page and waits until it is kept.
async function dropLowTable(page) {
  const kept = await page.evaluate(() => TovlakPage.scoresKept);
  await dropFile(page, 'TOVLAK.SCR', lowScoreTable());
  return until(page, (n) => TovlakPage.scoresKept > n, 10000, 'the dropped table to be kept', kept);
}

// Slams every piece (in virtual time the game soon overflows) until the
// name prompt waits for its keys; a level's banner met on the way takes a
// slam as the key it waits for. slam() gives the game a slam.
async function slamUntilNamePrompt(page, slam) {
  for (let i = 0; i < 500 && !(await page.evaluate(() => TovlakPage.waitingForKey)); ++i) {
    const read = await page.evaluate(() => TovlakPage.charsRead);
    await slam();
    await until(page, (n) => TovlakPage.charsRead >= n + 2 || TovlakPage.waitingForKey, 20000,
                'the game to read a slam', read);
  }
  return until(page, () => TovlakPage.waitingForKey, 20000, 'the name prompt after the game');
}

function temporaryDirectory() { return fs.mkdtempSync(path.join(os.tmpdir(), 'tovlak-web-test-')); }

// The paths the suite passes: the page's folder, the native program, and
// the folder of recorded games.
function settings() {
  const [pageDir, tovlak, replays] = process.argv.slice(2);
  if (!pageDir || !fs.existsSync(path.join(pageDir, 'index.html'))) {
    console.error('FAIL: no browser build in ' + pageDir + ' (make web builds it)');
    process.exit(1);
  }
  return { pageDir, tovlak, replays };
}

// Runs a test: serves the page, starts Chromium and calls body with the
// browser, the server, the settings, a scratch folder and what serving
// gave; closes the browser and the server and removes the folder however
// body ends, and reports an error as a failure. serving(settings and the
// scratch folder) may name another root to serve, further folders
// (folders[prefix] served under /prefix/) and routes (see serve).
function inBrowser(body, serving = () => ({})) {
  (async () => {
    const given = settings();
    const work = temporaryDirectory();
    const served = serving({ ...given, work });
    const server = await serve(served.root || given.pageDir, served.folders, served.routes);
    const browser = await launch();
    try {
      await body({ ...given, ...served, browser, server, work });
    } finally {
      await close(browser);
      server.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  })().catch((err) => { fail(err.stack || String(err)); });
}

module.exports = { SKIP, fail, check, serve, launch, close, openPage, until, gameReads, pressKey, runNative, settings, readPng,
                   pageFrame, pixelsDiffering, temporaryDirectory, inBrowser, lowScoreTable, scoreEntries, pageScoreFile,
                   dropFile, dropLowTable, slamUntilNamePrompt, missingTool };

// What the browser tests of the board share: a real board server
// (tovlak-board) on 127.0.0.1 with its SQLite database in a scratch folder,
// serving the page's site (--web); its API spoken from the test; games
// recorded by the native program on a ticket of the board; the page's
// kept games and player as the page keeps them in the browser's storage.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const t = require('./browser');

// The server's option that scales its "too early" check, for tests only:
// 0 takes a game recorded headless at once, 1 is the default.
const earlyScaleOption = '--play-time-scale';

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// The board server of the tree, the suite's fourth argument.
function boardBinary() {
  const binary = process.argv[5];
  if (!binary || !fs.existsSync(binary)) {
    console.error('FAIL: no board server at ' + binary);
    process.exit(1);
  }
  return binary;
}

class Board {
  // dir: the scratch folder of its database and data; scale: the "too
  // early" check's scale.
  constructor(pageDir, dir, port, scale = 0) {
    // extra: more options, such as a clock moved ahead to a later day.
    Object.assign(this, { pageDir, dir, port, scale, process: null, log: '', extra: [] });
    this.origin = 'http://127.0.0.1:' + port;
  }

  async start() {
    fs.mkdirSync(path.join(this.dir, 'data'), { recursive: true });
    // A page's load is a dozen requests: the limit per address is raised
    // for the tests, which load many pages from one address.
    const args = ['--listen', '127.0.0.1:' + this.port, '--db', path.join(this.dir, 'board.sqlite'),
                  '--data', path.join(this.dir, 'data'), '--web', this.pageDir, '--rate', '1000', '--burst', '1000',
                  '--workers', '2', earlyScaleOption, String(this.scale), '--tickets-per-hour', '100000', ...this.extra];
    // Through setpriv, which has the server killed when this test's
    // process ends, however it ends.
    this.process =
        spawn('/usr/bin/setpriv', ['--pdeathsig', 'KILL', boardBinary(), ...args], {stdio: ['ignore', 'pipe', 'pipe']});
    for (const stream of [this.process.stdout, this.process.stderr]) stream.on('data', (d) => { this.log += d; });
    this.exited = new Promise((resolve) => this.process.on('exit', resolve));
    for (const deadline = Date.now() + 10000; Date.now() < deadline;) {
      try {
        if ((await this.api('GET', '/api/boards/all')).status === 200) return;
      } catch (err) {
        // Not listening yet.
      }
      if (this.process.exitCode !== null) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error('the board server did not start: ' + this.log);
  }

  async stop() {
    if (!this.process || this.process.exitCode !== null) return;
    this.process.kill('SIGTERM');
    await this.exited;
  }

  // { status, json } of a request of the API.
  async api(method, address, body) {
    const response = await fetch(this.origin + address, {
      method, headers: body ? { 'Content-Type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const text = await response.text();
    let json = null;
    try {
      json = JSON.parse(text);
    } catch (err) {
      json = null;
    }
    return { status: response.status, json, text };
  }

  async ticket(board = 'all') {
    const a = await this.api('POST', '/api/tickets', { board });
    if (a.status !== 201) throw new Error('no ticket: ' + a.text);
    return a.json;
  }

  post(ticket, name, key, replay) {
    return this.api('POST', '/api/games', { ticket: ticket.ticket, name, player_key: key, replay });
  }

  async entries(board = 'all') {
    const a = await this.api('GET', '/api/boards/' + board);
    if (a.status !== 200) throw new Error('no board ' + board + ': ' + a.text);
    return a.json.entries;
  }

  async recording(id) {
    const response = await fetch(this.origin + '/api/games/' + id + '/replay');
    if (!response.ok) throw new Error('no recording of ' + id + ': ' + response.status);
    return response.text();
  }
}

// A web server in front of a board, passing every request on, but while
// hold is set taking postings of games and answering none of them, as a
// board does whose answer is slow to come; held counts them. While answer
// is set it answers postings of games itself with that, and while
// ticketAnswer is set, requests of tickets (answerWith).
// A board that is not there leaves the request unanswered too, its
// connection closed.
function frontOf(board) {
  const front = http.createServer((req, res) => {
    if (front.hold && req.method === 'POST' && req.url === '/api/games') {
      ++front.held;
      req.resume();
      return;
    }
    if (front.answer && req.method === 'POST' && req.url === '/api/games') {
      req.resume();
      answerWith(res, front.answer);
      return;
    }
    if (front.ticketAnswer && req.method === 'POST' && req.url === '/api/tickets') {
      req.resume();
      answerWith(res, front.ticketAnswer);
      return;
    }
    const onward = http.request({ host: '127.0.0.1', port: board.port, method: req.method, path: req.url,
                                  headers: req.headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    onward.on('error', () => req.socket.destroy());
    req.pipe(onward);
  });
  front.hold = false;
  front.held = 0;
  return new Promise((resolve) => front.listen(0, '127.0.0.1', () => {
    front.port = front.address().port;
    front.origin = 'http://127.0.0.1:' + front.port;
    resolve(front);
  }));
}

// An answer of the front's: { status, body } (as JSON), { status, raw } (the
// bytes as given), or { status, endless: true }, bytes sent without end
// until the client stops reading (at most 64 MiB).
function answerWith(res, answer) {
  res.writeHead(answer.status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
  if (!answer.endless) {
    res.end(answer.raw !== undefined ? answer.raw : JSON.stringify(answer.body));
    return;
  }
  const chunk = Buffer.alloc(64 * 1024, 'x');
  let sent = 0;
  const more = () => {
    while (sent < 64 * 1024 * 1024 && !res.destroyed) {
      sent += chunk.length;
      if (!res.write(chunk)) return res.once('drain', more);
    }
    res.end();
  };
  res.on('close', () => { sent = Infinity; });
  more();
}

// A board started in a folder of work.
async function startBoard(pageDir, work, name, scale = 0, port = null) {
  const board = new Board(pageDir, path.join(work, name), port || (await freePort()), scale);
  await board.start();
  return board;
}

// The day of the daily board now, as the board names it.
const today = () => new Date().toISOString().slice(0, 10);

// A game recorded headless on a ticket: Space to start, then the keys of
// the script given (lines of milliseconds and a key's name), so the pieces
// pile up until the arena overflows. Its recording's text.
function recordedGame(tovlak, work, ticket, script = '') {
  const keys = path.join(work, 'headless.keys'), replay = path.join(work, 'headless.replay');
  fs.writeFileSync(keys, '500 Space\n' + script + '650000 Esc\n');
  fs.rmSync(replay, { force: true });
  t.runNative(tovlak, ['--headless', '--scores', path.join(work, 'headless.scr'), '--calendar', String(ticket.calendar),
                       '--keys', keys, '--record', replay, '--until', '700000']);
  return fs.readFileSync(replay, 'utf8');
}

// The native program's trace of a recording, as lines.
function nativeTrace(tovlak, file) {
  const lines = t.runNative(tovlak, ['--replay', file, '--headless', '--trace']).split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The calendar second a recording's game was seeded with.
function recordedCalendar(text) {
  const m = text.match(/^calendar (\d+)$/m);
  return m ? Number(m[1]) : null;
}

// The page's storage, as the page keeps it (tovlak-board.js): a kept game
// of a ticket and the player. Written from the board's own page on the
// same origin, before the game's page is loaded.
async function keepInPage(page, board, { ticket, replay, player }, origin = board.origin) {
  await page.goto(origin + '/board');
  await page.evaluate((base, ticket, replay, player) => {
    if (player) localStorage.setItem('tovlak-board-player', JSON.stringify(player));
    if (ticket)
      localStorage.setItem('tovlak-board-game-test', JSON.stringify({
        base, replay, kept: new Date().toISOString(),
        ticket: { ticket: ticket.ticket, calendar: ticket.calendar, adapter: ticket.adapter, board: ticket.board,
                  expires: ticket.expires },
      }));
  }, origin + '/', ticket || null, replay || null, player || null);
}

// What the page knows of its board and the lines it told.
const boardState = (page) => page.evaluate(() => ({ ...TovlakPage.board.state(), lines: TovlakPage.board.lines.slice() }));

// Waits for a line of the board matching the pattern (a string: its
// start); the line.
async function boardLine(page, pattern, timeout = 30000) {
  const source = typeof pattern === 'string' ? '^' + pattern.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') : pattern.source;
  if (!(await t.until(page, (s) => TovlakPage.board.lines.some((l) => new RegExp(s).test(l)), timeout,
                      'the board line ' + source, source)))
    return null;
  return page.evaluate((s) => TovlakPage.board.lines.find((l) => new RegExp(s).test(l)), source);
}

// The console's lines that are neither the page's logs nor the browser's
// own note of an answer the board refused or of a request no board
// answered (each expected where a test makes it), nor of the figures of an
// entry asked of a board that has no address for them.
function consoleProblems(page) {
  return page.consoleLines.filter((m) => m.type !== 'log' &&
    !(/^Failed to load resource: the server responded with a status of 404 /.test(m.text) &&
      /\/api\/games\/[^/]+$/.test(m.url)) &&
    !/^Failed to load resource: (the server responded with a status of (409|422) |net::ERR_(CONNECTION_REFUSED|EMPTY_RESPONSE))/.test(m.text) &&
    !/^Canvas2D: Multiple readback/.test(m.text));
}

// Runs a test with Chromium and a scratch folder; stops the boards it
// started (board.stop) and removes the folder however body ends.
function withBoards(body) {
  (async () => {
    const given = t.settings();
    const work = t.temporaryDirectory();
    const boards = [];
    const browser = await t.launch();
    const start = async (name, scale = 0, port = null) => {
      const board = await startBoard(given.pageDir, work, name, scale, port);
      boards.push(board);
      return board;
    };
    try {
      await body({ ...given, browser, work, start });
    } finally {
      await t.close(browser);
      for (const board of boards) await board.stop();
      fs.rmSync(work, { recursive: true, force: true });
    }
  })().catch((err) => { t.fail(err.stack || String(err)); });
}

module.exports = { Board, freePort, frontOf, startBoard, today, recordedGame, nativeTrace, recordedCalendar, keepInPage,
                   boardState, boardLine, consoleProblems, withBoards };

// The page that a real board serves plays for it. The hint line names the
// board and offers the daily game and the hall of fame. A game played by
// keys in real time (every piece slammed, so it ends soon) on the ticket the page
// fetched ahead is posted after the game-over screen and the table's name
// entry, with the board name typed once at the prompt below the table; it
// is on the board under that name, the hint line says where it stands, and
// its entry, watched on the page, traces line for line as the native
// program replays the recording downloaded from the board. The same for
// the daily game, whose seed two pages taken the same day share. The
// service worker leaves the board's addresses to the network.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');
const b = require('./board_server');

// Every line of the page's console is a trace line, as the native program
// prints them.
function sameTrace(what, consoleLines, expected) {
  const lines = consoleLines.filter((m) => m.type === 'log').map((m) => m.text);
  let first = 0;
  while (first < Math.max(lines.length, expected.length) && lines[first] === expected[first]) ++first;
  return t.check(lines.length === expected.length && first === lines.length && expected.length > 0,
                 what + ': the trace differs from line ' + (first + 1) + ': page "' + lines[first] + '", native "' +
                 expected[first] + '"');
}

// A page of its own browser context (its own storage: another player),
// on the board, with a ticket in hand; it plays in real time without the
// focus, as several pages share the browser.
async function boardPage(browser, board, query) {
  const context = await browser.createBrowserContext();
  const page = await t.openPage(context);
  await page.goto(board.origin + '/?pause=0' + query);
  await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  await t.until(page, () => TovlakPage.board.state().calendar !== null, 20000, 'a ticket in hand');
  return page;
}

// From the title page, a game by keys: a piece steered up, turned, then
// every piece slammed until the game waits at a name prompt.
async function playByKeys(page) {
  if (!(await t.pressKey(page, 'Space', 1))) return false;
  await t.pressKey(page, 'ArrowUp', 2);
  await t.pressKey(page, 'Space', 1);
  return t.slamUntilNamePrompt(page, () => page.keyboard.press('ArrowLeft'));
}

// Types the board name at its prompt below the table; the line the hint
// line then shows, where the game stands.
async function giveBoardName(page, name, standing) {
  if (!(await b.boardLine(page, 'type your name for the board below the table, then Enter'))) return null;
  await t.until(page, () => TovlakPage.waitingForKey, 20000, 'the board name prompt');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  return b.boardLine(page, standing);
}

// The entry watched through the hint line's link (or the address given),
// traced in virtual time, against the native program's replay of its
// downloaded recording.
async function watchTraces(page, board, work, what, address) {
  const href = address || await page.$eval('#board-watch', (a) => a.getAttribute('href'));
  const id = (href.match(/^\/\?replay=\/api\/games\/([^/]+)\/replay$/) || [])[1];
  if (!t.check(id, what + ': the watch link is ' + href)) return null;
  const file = path.join(work, id + '.replay');
  const recording = await board.recording(id);
  fs.writeFileSync(file, recording);
  const expected = b.nativeTrace(page.tovlak, file);
  page.consoleLines = [];
  await page.goto(board.origin + href + '&time=virtual&trace=1');
  if (await t.until(page, () => TovlakPage.ended, 120000, 'the end of the watched entry ' + id) &&
      sameTrace(what, page.consoleLines, expected))
    console.log(what + ': entry ' + id + ' watched on the page, ' + expected.length + ' trace lines as native');
  return recording;
}

b.withBoards(async ({ browser, work, start, tovlak }) => {
  const board = await start('board');

  // ---- The all-time board ---------------------------------------------------
  const page = await boardPage(browser, board, '');
  page.tovlak = tovlak;
  const hint = await page.evaluate(() => ({
    shown: !document.getElementById('board').hidden, text: document.getElementById('board').textContent,
    fame: document.getElementById('board-fame').href,
  }));
  t.check(hint.shown && hint.text.startsWith('board 127.0.0.1:' + board.port + ' \u00b7 playing for the all-time board \u00b7') &&
          /daily game/.test(hint.text) && /hall of fame/.test(hint.text) && hint.fame === board.origin + '/board',
          'the hint line: ' + JSON.stringify(hint));
  const calendar = (await b.boardState(page)).calendar;
  // The score enters the page's own table too: its name entry comes first.
  await t.dropLowTable(page);
  if (await playByKeys(page)) {
    const early = await b.boardState(page);
    // Kept at once; nothing posted or asked before the table's name entry.
    t.check(early.kept === 1 && early.lines.length === 1 && (await board.entries()).length === 0,
            'at the table\'s name entry: ' + JSON.stringify(early));
    await page.keyboard.type('Local Hero');
    await page.keyboard.press('Enter');
    const line = await giveBoardName(page, 'Ann Player', /^score [\d,]+: rank 1 of 1 on the all-time board$/);
    const entries = await board.entries();
    const state = await b.boardState(page);
    if (t.check(line && entries.length === 1, 'the board after the game: ' + JSON.stringify(entries) + ' ' + line)) {
      const [entry] = entries;
      t.check(entry.name === 'Ann Player' && line === 'score ' + entry.score.toLocaleString('en-US') +
              ': rank 1 of 1 on the all-time board', 'the entry ' + JSON.stringify(entry) + ' and the line ' + line);
      const note = await page.$eval('#board-note', (n) => n.textContent);
      t.check(note === line + ' \u00b7 watch \u00b7 share', 'the hint line shows ' + note);
      t.check(state.kept === 0 && state.name === 'Ann Player', 'the page keeps ' + JSON.stringify(state));
      const table = t.scoreEntries(await t.pageScoreFile(page));
      t.check(table.some((e) => e.name === 'Local Hero' && e.score === entry.score),
              'the local table: ' + JSON.stringify(table));
      console.log('posted and ranked: ' + line + ', ' + JSON.stringify(entry));
    }

    // The service worker, which now keeps the page, leaves the board's
    // addresses to the network: its boards, and its pages.
    await t.until(page, () => navigator.serviceWorker.controller !== null, 20000, 'the service worker');
    const fromWorker = await page.evaluate(async () => ({
      api: await fetch('api/boards/all').then((r) => r.json()),
      page: await fetch('board').then((r) => r.text()),
    }));
    t.check(fromWorker.api.entries && fromWorker.api.entries.length === 1 && /Ann Player/.test(fromWorker.page),
            'behind the service worker the board answers ' + JSON.stringify(fromWorker).slice(0, 300));
    t.check(b.consoleProblems(page).length === 0, 'console: ' + JSON.stringify(b.consoleProblems(page)));
    const recording = await watchTraces(page, board, work, 'the all-time game');
    t.check(recording && b.recordedCalendar(recording) === calendar,
            'the game was not seeded by its ticket\'s second ' + calendar);
    t.check(recording && (recording.match(/^key /gm) || []).length >= 5, 'the recording holds no keys:\n' + recording);
    t.check(b.consoleProblems(page).length === 0, 'console: ' + JSON.stringify(b.consoleProblems(page)));
  }

  // ---- The daily game ------------------------------------------------------------
  // One player chooses it on the hint line, another opens its address.
  const first = await boardPage(browser, board, '');
  first.tovlak = tovlak;
  await first.click('#board-daily');
  await t.until(first, () => TovlakPage.board.state().kind === 'daily' && TovlakPage.board.state().calendar !== null &&
                /daily=1/.test(location.search), 20000, 'a ticket for the daily game');
  const second = await boardPage(browser, board, '&daily=1');
  const seeds = [(await b.boardState(first)).calendar, (await b.boardState(second)).calendar];
  const dailyText = await first.$eval('#board', (s) => s.textContent);
  t.check(seeds[0] === seeds[1], 'two pages of the same day have the daily seeds ' + seeds);
  t.check(dailyText.startsWith('board 127.0.0.1:' + board.port + " \u00b7 playing for today's board from the next game on") &&
          /all-time game/.test(dailyText), 'the hint line of the daily game: ' + dailyText);
  await second.close();
  if (await playByKeys(first)) {
    const line = await giveBoardName(first, 'Bea Daily', /^score [\d,]+: rank 1 of 1 on today's board, rank [12] of 2 of all time$/);
    const daily = await board.entries('daily/' + b.today());
    if (t.check(line && daily.length === 1 && daily[0].name === 'Bea Daily',
                'the daily board: ' + JSON.stringify(daily) + ' ' + line))
      console.log('the daily game posted and ranked: ' + line);
    // Its game is sealed while the day's tickets live: no watch link; the
    // board, its clock two days on, plays it.
    const note = await first.$eval('#board-note', (n) => n.textContent);
    t.check(line && note === line + ' \u00b7 share' && !(await first.$('#board-watch')),
            'the daily game\'s hint line shows ' + note);
    await board.stop();
    board.extra = ['--clock-offset', String(2 * 86400 + 600)];
    await board.start();
    const recording = daily.length === 1 &&
      await watchTraces(first, board, work, 'the daily game', '/?replay=/api/games/' + daily[0].id + '/replay');
    t.check(recording && b.recordedCalendar(recording) === seeds[0],
            'the daily game was not seeded by the day\'s second ' + seeds[0]);
    t.check(b.consoleProblems(first).length === 0, 'console: ' + JSON.stringify(b.consoleProblems(first)));
  }
});

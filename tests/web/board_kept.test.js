// Nothing lost, nothing blocked. The page is served through a web server
// in front of the board (which passes everything on, or holds postings
// unanswered). With the board stopped after the page took its ticket, the
// game plays on, is kept in the browser's storage and the page says once
// that the board does not answer; the next game plays with its seed from
// the clock, which the page says once too. With the board back, a tab
// closed while its posting waits for the board's answer loses nothing: the
// next tab posts the game, once.
'use strict';

const t = require('./browser');
const b = require('./board_server');

// From the title page, slams every piece until the page keeps a game (or,
// with none to keep, until the game-over screen's table shows).
async function slamUntil(page, done) {
  if (!(await t.pressKey(page, 'Space', 1))) return false;
  for (let i = 0; i < 500 && !(await page.evaluate(done)); ++i) {
    const read = await page.evaluate(() => TovlakPage.charsRead);
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction((n) => TovlakPage.charsRead >= n + 2, { timeout: 20000, polling: 50 }, read)
      .catch(() => {});
  }
  return t.until(page, done, 20000, 'the game to end');
}

// A key in the attract cycle starts a game, except in the self-playing
// game while an action piece runs or a piece comes to rest, where the game
// drops what was typed; in virtual time that game takes most of the
// cycle, so Space is pressed until started() holds.
async function startGame(page, started) {
  for (let tries = 0; tries < 20; ++tries) {
    if (!(await t.pressKey(page, 'Space', 1))) return false;
    if (await page.waitForFunction(started, { timeout: 2000, polling: 50 }).then(() => true, () => false)) return true;
  }
  return t.until(page, started, 1000, 'a game started by Space');
}

b.withBoards(async ({ browser, start }) => {
  let board = await start('board');
  const front = await b.frontOf(board);
  const context = await browser.createBrowserContext();
  let page = await t.openPage(context);
  await b.keepInPage(page, board, { player: { name: 'Keeper' } }, front.origin);
  await page.goto(front.origin + '/?time=virtual');
  await t.until(page, () => TovlakPage.board.state().calendar !== null, 20000, 'a ticket in hand');

  await board.stop();
  const calendar = (await b.boardState(page)).calendar;
  await slamUntil(page, () => TovlakPage.board.state().kept === 1);
  await b.boardLine(page, 'the board does not answer (no connection): ');
  // The next game: no ticket in hand, its seed from the clock.
  await t.until(page, () => TovlakPage.board.lines.length > 0 && !TovlakPage.waitingForKey, 20000, 'the attract cycle');
  if (await b.boardLine(page, / does not answer /)) {
    await startGame(page, () => TovlakPage.board.lines.some((l) => l.startsWith('no ticket from the board in hand: ')));
    await b.boardLine(page, 'no ticket from the board in hand: this game has its seed from the clock and is not posted');
    await t.pressKey(page, 'ArrowUp', 2);
  }
  const down = await b.boardState(page);
  const said = (start) => down.lines.filter((l) => l.includes(start)).length;
  t.check(down.kept === 1 && said('does not answer') === 1 && said('no ticket from the board in hand') === 1,
          'with the board down: ' + JSON.stringify(down));
  t.check(b.consoleProblems(page).length === 0, 'console: ' + JSON.stringify(b.consoleProblems(page)));
  const stored = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('tovlak-board-game-'))
    .map((k) => JSON.parse(localStorage.getItem(k))));
  t.check(stored.length === 1 && stored[0].ticket.calendar === calendar && /^mode game$/m.test(stored[0].replay),
          'the kept game: ' + JSON.stringify(stored).slice(0, 300));

  // The board back; a tab whose posting gets no answer is closed.
  board = await start('board', 0, board.port);
  await page.close();
  front.hold = true;
  page = await t.openPage(context);
  await page.goto(front.origin + '/?time=virtual');
  for (const deadline = Date.now() + 20000; front.held === 0 && Date.now() < deadline;)
    await new Promise((r) => setTimeout(r, 50));
  t.check(front.held === 1, 'the posting did not start: ' + front.held);
  await page.close();
  t.check((await board.entries()).length === 0, 'the held posting reached the board');

  // The next tab posts it, once.
  front.hold = false;
  page = await t.openPage(context);
  await page.goto(front.origin + '/?time=virtual');
  const line = await b.boardLine(page, /^score [\d,]+: rank 1 of 1 on the all-time board$/);
  const entries = await board.entries();
  t.check(line && entries.length === 1 && entries[0].name === 'Keeper', 'after the closed tab: ' + JSON.stringify(await b.boardState(page)) +
          JSON.stringify(entries) + ' ' + line);
  t.check((await b.boardState(page)).kept === 0, 'the posted game is still kept');
  await page.reload();
  await t.until(page, () => TovlakPage.board.state().calendar !== null, 20000, 'a ticket in hand');
  t.check((await b.boardState(page)).lines.every((l) => !/rank/.test(l)) && (await board.entries()).length === 1,
          'the game was posted again');
  t.check(b.consoleProblems(page).length === 0, 'console: ' + JSON.stringify(b.consoleProblems(page)));
  if (!process.exitCode) console.log('kept while the board was down, posted once after a tab closed: ' + line);
  front.close();
});

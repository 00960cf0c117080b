// Each refusal of the board reaches the player as one clear line on the
// hint line, and the page plays on: a game kept in the page's storage (as
// one whose posting failed is kept) whose ticket the board has seen used,
// one posted under a name another player's key claimed, and one that
// arrives sooner after its ticket than it takes to play. What the board
// may still take stays kept; what it has or will never take is dropped.
// The page goes by the answer's reason whatever its message says, and
// never by the message's words: without a reason (a proxy's answer in
// front of the board) by the status, keeping the game where the board's
// reasons of that status differ: answers given in front of a board in
// other words.
'use strict';

const t = require('./browser');
const b = require('./board_server');

const ownKey = 'c'.repeat(64);
const cases = [
  { what: 'used ticket', scale: 0, told: 'the game was posted before: the ticket was already used', keptAfter: 0 },
  { what: 'name claimed', scale: 0, keptAfter: 1,
    told: 'the game is not posted: the name is claimed by another player; it is kept: give another name after your ' +
          'next game' },
  { what: 'too early', scale: 1, keptAfter: 1,
    told: /^the game is not posted yet: the game arrived [\d.]+ s after its ticket, but takes [\d.]+ s to play at its own pace; it is kept and tried again$/ },
];

// Answers to a posting whose words would mislead a reading of the message.
const reworded = [
  { what: 'too early, said otherwise', keptAfter: 1,
    answer: { status: 422, body: { error: 'not yet: come back later', reason: 'too_early' } },
    told: 'the game is not posted yet: not yet: come back later; it is kept and tried again' },
  { what: 'a used ticket, in words of a name', keptAfter: 0,
    answer: { status: 409, body: { error: "that name's ticket was spent", reason: 'ticket_used' } },
    told: "the game was posted before: that name's ticket was spent" },
  { what: 'no scored game, in words of arriving', keptAfter: 0,
    answer: { status: 422, body: { error: 'the game arrived without a game over', reason: 'not_scored' } },
    told: 'the board refuses the game: the game arrived without a game over' },
  // A kept game's ticket past its expiry: the board's clock may differ from
  // the browser's, so the board still judges it for a day; after that the
  // page drops it without asking.
  { what: 'a ticket that expired an hour ago', keptAfter: 1, expiredHoursAgo: 1,
    answer: { status: 422, body: { error: 'not yet: come back later', reason: 'too_early' } },
    told: 'the game is not posted yet: not yet: come back later; it is kept and tried again' },
  { what: 'a ticket that expired 25 hours ago', keptAfter: 0, expiredHoursAgo: 25,
    answer: { status: 422, body: { error: 'not yet: come back later', reason: 'too_early' } },
    told: /^a kept game is dropped: its ticket expired on / },
  { what: 'a name claimed without a reason', keptAfter: 1,
    answer: { status: 409, body: { error: 'the name is claimed by another player' } },
    told: 'the game is not posted yet: the name is claimed by another player; it is kept and tried again' },
];

b.withBoards(async ({ browser, work, start, tovlak }) => {
  const reasons = await start('reasons');
  const front = await b.frontOf(reasons);
  try {
    for (const c of reworded) {
      front.answer = c.answer;
      const context = await browser.createBrowserContext();
      const page = await t.openPage(context);
      const ticket = await reasons.ticket();
      if (c.expiredHoursAgo) ticket.expires = new Date(Date.now() - c.expiredHoursAgo * 3600 * 1000).toISOString();
      await b.keepInPage(page, reasons, { ticket, replay: 'tovlak-replay 1\n',
                                          player: { key: ownKey, name: 'Reworded' } }, front.origin);
      await page.goto(front.origin + '/?time=virtual');
      const line = await b.boardLine(page, c.told);
      const state = await b.boardState(page);
      if (t.check(typeof c.told === 'string' ? line === c.told : c.told.test(line || ''), c.what + ': the lines told ' + JSON.stringify(state.lines))) {
        t.check(state.kept === c.keptAfter, c.what + ': ' + state.kept + ' games kept');
        t.check(b.consoleProblems(page).length === 0, c.what + ': console: ' + JSON.stringify(b.consoleProblems(page)));
        if (!process.exitCode) console.log(c.what + ': ' + line);
      }
      await context.close();
    }
  } finally {
    front.close();
    await reasons.stop();
  }

  for (const c of cases) {
    const board = await start(c.what.replace(/ /g, '-'), c.scale);
    const ticket = await board.ticket();
    const replay = b.recordedGame(tovlak, work, ticket);
    if (c.what === 'used ticket') {
      const posted = await board.post(ticket, 'Someone', 'a'.repeat(64), replay);
      t.check(posted.status === 201, c.what + ': the first posting: ' + posted.text);
    }
    if (c.what === 'name claimed') {
      const other = await board.ticket();
      const posted = await board.post(other, 'Claimed', 'b'.repeat(64), b.recordedGame(tovlak, work, other));
      t.check(posted.status === 201, c.what + ': the other player\'s posting: ' + posted.text);
    }
    const before = (await board.entries()).length;

    const context = await browser.createBrowserContext();
    const page = await t.openPage(context);
    await b.keepInPage(page, board, { ticket, replay, player: { key: ownKey, name: 'Claimed' } });
    await page.goto(board.origin + '/?time=virtual');
    const line = await b.boardLine(page, c.told);
    if (line) {
      const state = await b.boardState(page);
      const note = await page.$eval('#board-note', (n) => n.textContent);
      const told = state.lines.filter((l) => l.startsWith(line.split(':')[0] + ':'));
      t.check(note === line && !note.includes('\n') && told.length === 1,
              c.what + ': the hint line shows "' + note + '", lines told ' + JSON.stringify(state.lines));
      t.check(state.kept === c.keptAfter, c.what + ': ' + state.kept + ' games kept');
      t.check((await board.entries()).length === before, c.what + ': the board took the game');
      // The page plays on: a key starts a game, whose keys the game reads.
      if (await t.pressKey(page, 'Space', 1)) await t.pressKey(page, 'ArrowUp', 2);
      t.check(b.consoleProblems(page).length === 0, c.what + ': console: ' + JSON.stringify(b.consoleProblems(page)));
      if (!process.exitCode) console.log(c.what + ': ' + line);
    }
    await context.close();
    await board.stop();
  }
});

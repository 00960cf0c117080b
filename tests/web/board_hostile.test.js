// The page against a board whose answers are hostile, the window's table
// of them: numbers at the ends of 64 bits in every field, negative ranks,
// strings of a megabyte, an answer without end, control and escape bytes,
// wrong types and missing fields. The page plays on, every line it tells
// is one short line of printable characters, a kept game stays kept unless
// the board truly took it or refused it by name, and a ticket out of
// bounds is never played.
'use strict';

const t = require('./browser');
const b = require('./board_server');

const min = '-9223372036854775808', max = '9223372036854775807';
const megabyte = 'x'.repeat(1 << 20);
const escapes = '\\u001b[2J\\u001b]0;owned\\u0007\\r\\n\\u0000\\u009b';
const says = "the board's answer says nothing of the game: the game is kept and tried again";
const raw = (status, text) => ({ status, raw: text });

const posts = [
  { what: 'score INT64_MIN', answer: raw(201, '{"id": "g1", "score": ' + min + '}'), told: says, keptAfter: 1 },
  { what: 'score INT64_MAX', answer: raw(201, '{"id": "g1", "score": ' + max + '}'), told: says, keptAfter: 1 },
  { what: 'score past the game\'s', answer: raw(201, '{"score": 2147483648}'), told: says, keptAfter: 1 },
  { what: 'negative score', answer: raw(201, '{"score": -1}'), told: says, keptAfter: 1 },
  { what: 'score a fraction', answer: raw(201, '{"score": 1.5}'), told: says, keptAfter: 1 },
  { what: 'score a string', answer: raw(201, '{"score": "100"}'), told: says, keptAfter: 1 },
  { what: 'no score', answer: raw(201, '{"id": "g1", "ranks": {"all": 1}}'), told: says, keptAfter: 1 },
  { what: 'no JSON', answer: raw(201, '<html>\x1b[2J</html>'), told: says, keptAfter: 1 },
  { what: 'a megabyte', answer: raw(201, '{"score": 5, "id": "' + megabyte + '"}'), keptAfter: 1,
    told: 'the board does not answer (the answer is larger than 65536 bytes): the game is kept and posted when it does' },
  { what: 'an answer without end', answer: { status: 201, endless: true }, keptAfter: 1,
    told: 'the board does not answer (the answer is larger than 65536 bytes): the game is kept and posted when it does' },
  { what: 'the highest score', answer: raw(201, '{"score": 2147483647, "ranks": {"all": 1}, "entries": {"all": 1}}'),
    told: 'score 2,147,483,647: rank 1 of 1 on the all-time board', keptAfter: 0 },
  { what: 'rank INT64_MIN', answer: raw(201, '{"score": 5, "ranks": {"all": ' + min + '}}'),
    told: 'score 5: on the board', keptAfter: 0 },
  { what: 'rank negative', answer: raw(201, '{"score": 5, "ranks": {"all": -3}, "entries": {"all": -3}}'),
    told: 'score 5: on the board', keptAfter: 0 },
  { what: 'ranks an array', answer: raw(201, '{"score": 5, "ranks": [1, 2]}'), told: 'score 5: on the board', keptAfter: 0 },
  { what: 'rank and size INT64_MAX',
    answer: raw(201, '{"score": 5, "ranks": {"all": ' + max + '}, "entries": {"all": ' + max + '}}'),
    told: 'score 5: on the board', keptAfter: 0 },
  { what: 'size below the rank', answer: raw(201, '{"score": 5, "ranks": {"all": 10}, "entries": {"all": 3}}'),
    told: 'score 5: rank 10 on the all-time board', keptAfter: 0 },
  { what: 'id of escapes', answer: raw(201, '{"score": 5, "id": "' + escapes + '"}'), told: 'score 5: on the board',
    keptAfter: 0 },
  { what: 'a message of escapes', answer: raw(400, '{"error": "' + escapes + '", "reason": "malformed"}'),
    told: 'the board refuses the game: ', keptAfter: 0 },
  { what: 'a reason of escapes', answer: raw(503, '{"error": "busy", "reason": "' + escapes + '"}'),
    told: 'the game is not posted yet: busy; it is kept and tried again', keptAfter: 1 },
  { what: 'wrong types', answer: raw(503, '{"error": ' + min + ', "reason": [1]}'),
    told: 'the game is not posted yet: HTTP status 503; it is kept and tried again', keptAfter: 1 },
  { what: 'raw escapes', answer: raw(500, '\x1b]0;owned\x07\x1b[2J'),
    told: 'the game is not posted yet: HTTP status 500; it is kept and tried again', keptAfter: 1 },
];

const ticket = (calendar, adapter = '"vga"', board = '"all"', token = '"t1"') =>
  '{"ticket": ' + token + ', "calendar": ' + calendar + ', "adapter": ' + adapter + ', "board": ' + board +
  ', "expires": "2999-01-01T00:00:00Z"}';
const unusable = "the board's ticket is not one the game can use";
const tickets = [
  { what: 'calendar INT64_MIN', answer: raw(201, ticket(min)), told: unusable },
  { what: 'calendar INT64_MAX', answer: raw(201, ticket(max)), told: unusable },
  { what: 'calendar negative', answer: raw(201, ticket('-1')), told: unusable },
  { what: 'calendar a fraction', answer: raw(201, ticket('1.5')), told: unusable },
  { what: 'calendar a string', answer: raw(201, ticket('"5"')), told: unusable },
  { what: 'adapter of escapes', answer: raw(201, ticket('5', '"' + escapes + '"')), told: unusable },
  { what: 'a board of its own', answer: raw(201, ticket('5', '"vga"', '"weekly"')), told: unusable },
  { what: 'a ticket of escapes', answer: raw(201, ticket('5', '"vga"', '"all"', '"' + escapes + '"')), told: unusable },
  { what: 'a ticket of a megabyte', answer: raw(201, ticket('5', '"vga"', '"all"', '"' + megabyte + '"')),
    told: 'the board does not answer (the answer is larger than 65536 bytes)' },
  { what: 'an error of escapes', answer: raw(503, '{"error": "' + escapes + '"}'), told: 'the board gives no ticket: ' },
];

const printable = (line) => /^[\x20-\x7e]{1,400}$/.test(line);
// The browser notes each answer of an error status; those are the test's.
const problems = (page) => b.consoleProblems(page).filter((m) => !/^Failed to load resource: /.test(m.text));

b.withBoards(async ({ browser, start }) => {
  const board = await start('hostile');
  const front = await b.frontOf(board);
  try {
    for (const c of posts) {
      front.answer = c.answer;
      const context = await browser.createBrowserContext();
      const page = await t.openPage(context);
      await b.keepInPage(page, board, { ticket: await board.ticket(), replay: 'tovlak-replay 1\n',
                                        player: { key: 'd'.repeat(64), name: 'Hostile' } }, front.origin);
      await page.goto(front.origin + '/?time=virtual');
      const line = await b.boardLine(page, c.told);
      const state = await b.boardState(page);
      if (t.check(line !== null, c.what + ': the lines told ' + JSON.stringify(state.lines))) {
        t.check(state.lines.every(printable), c.what + ': a line not shown safely: ' + JSON.stringify(state.lines));
        t.check(printable(await page.$eval('#board-note', (n) => n.textContent)), c.what + ': the hint line');
        t.check(state.kept === c.keptAfter, c.what + ': ' + state.kept + ' games kept');
        t.check(problems(page).length === 0, c.what + ': console: ' + JSON.stringify(problems(page)));
        if (!process.exitCode) console.log(c.what + ': ' + line);
      }
      await context.close();
    }
    front.answer = null;
    for (const c of tickets) {
      front.ticketAnswer = c.answer;
      const context = await browser.createBrowserContext();
      const page = await t.openPage(context);
      await page.goto(front.origin + '/?time=virtual');
      const line = await b.boardLine(page, c.told);
      const state = await b.boardState(page);
      if (t.check(line !== null, c.what + ': the lines told ' + JSON.stringify(state.lines))) {
        t.check(state.lines.every(printable), c.what + ': a line not shown safely: ' + JSON.stringify(state.lines));
        t.check(state.calendar === null, c.what + ': a ticket in hand of calendar ' + state.calendar);
        // The page plays on: a key starts a game, whose keys the game reads.
        if (await t.pressKey(page, 'Space', 1)) t.check(await t.pressKey(page, 'ArrowUp', 2), c.what + ': no game');
        t.check(problems(page).length === 0, c.what + ': console: ' + JSON.stringify(problems(page)));
        if (!process.exitCode) console.log(c.what + ': ' + line);
      }
      await context.close();
    }
  } finally {
    front.close();
  }
});

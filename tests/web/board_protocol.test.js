// The page meets the board as the game's module says, not by a copy of
// its own: with the module's answers changed in the page (its table of
// bounds, the class of a reason), what the page does changes with them.
// A script that kept its own bound of an answer, or its own table of
// reasons, would go on as before and fail here.
'use strict';

const t = require('./browser');
const b = require('./board_server');

// Changes the module's exports as the page's script reads them, once the
// game's module has put them on Module: answerBound replaces the bound of
// an answer in the protocol's table; meetAs has a reason met as another.
function changeTheModule({ answerBound, meetAs }) {
  const wrapped = {
    _tovlak_board_protocol: (m, real) => () => {
      const at = real();
      const text = m.UTF8ToString(at);
      if (!answerBound) return at;
      const table = JSON.parse(text);
      table.bounds.answer = answerBound;
      // Written over the module's own table, which is longer.
      m.stringToUTF8(JSON.stringify(table), at, text.length + 1);
      return at;
    },
    _tovlak_board_refusal: (m, real) => (status, reason) => {
      const as = meetAs && meetAs[m.UTF8ToString(reason)];
      if (!as) return real(status, reason);
      const other = m.stackAlloc(64);
      m.stringToUTF8(as, other, 64);
      return real(status, other);
    },
  };
  let module = null;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (m) => {
      if (m === module) return;
      module = m;
      for (const [name, wrap] of Object.entries(wrapped)) {
        let real = null;
        Object.defineProperty(m, name, { configurable: true, get: () => real && wrap(m, real), set: (f) => { real = f; } });
      }
    },
  });
}

const ownKey = 'd'.repeat(64);
const tooEarly = { status: 422, body: { error: 'not yet: come back later', reason: 'too_early' } };
const cases = [
  { what: 'a smaller bound of an answer', change: { answerBound: 100 }, answer: tooEarly, keptAfter: 1,
    told: /^the board does not answer \(the answer is larger than 100 bytes\)/ },
  { what: 'too early met as malformed', change: { meetAs: { too_early: 'malformed' } }, answer: tooEarly, keptAfter: 0,
    told: /^the board refuses the game: not yet: come back later$/ },
  { what: 'a used ticket met as too early', change: { meetAs: { ticket_used: 'too_early' } }, keptAfter: 1,
    answer: { status: 409, body: { error: 'the ticket was already used', reason: 'ticket_used' } },
    told: /^the game is not posted yet: the ticket was already used; it is kept and tried again$/ },
];

b.withBoards(async ({ browser, start }) => {
  const board = await start('protocol');
  const front = await b.frontOf(board);
  try {
    for (const c of cases) {
      front.answer = c.answer;
      const context = await browser.createBrowserContext();
      const page = await t.openPage(context);
      await page.evaluateOnNewDocument(changeTheModule, c.change);
      await b.keepInPage(page, board, { ticket: await board.ticket(), replay: 'tovlak-replay 1\n',
                                        player: { key: ownKey, name: 'Module' } }, front.origin);
      await page.goto(front.origin + '/?time=virtual');
      const line = await b.boardLine(page, c.told);
      const state = await b.boardState(page);
      if (t.check(line !== null, c.what + ': the lines told ' + JSON.stringify(state.lines))) {
        t.check(state.kept === c.keptAfter, c.what + ': ' + state.kept + ' games kept');
        const problems = b.consoleProblems(page).filter((m) => m.type === 'pageerror');
        t.check(problems.length === 0, c.what + ': ' + JSON.stringify(problems));
        if (!process.exitCode) console.log(c.what + ': ' + line);
      }
      await context.close();
    }
  } finally {
    front.close();
    await board.stop();
  }
});

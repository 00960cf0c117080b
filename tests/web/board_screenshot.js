// Photographs the board for the README's section on it, in headless
// Chromium: a real board server (its database in a scratch folder) with a
// few games of other players on today's board, the page that it serves
// after a daily game played by keys and posted, its hint line saying where
// the game stands (page-rank.png), and the board's own page (board.png).
//   node board_screenshot.js SITE_DIR TOVLAK BOARD_SERVER OUT_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');
const b = require('./board_server');

// Other players: each a daily game of its own keys, and an all-time one.
const players = ['Vera Stone', 'Max Keller', 'Ida Brandt', 'Otto Lind', 'Lena Fox', 'Sam Ruiz'];

(async () => {
  const [pageDir, tovlak, server, out] = process.argv.slice(2);
  process.argv[5] = server;
  const work = t.temporaryDirectory();
  const board = await b.startBoard(pageDir, work, 'board');
  const browser = await t.launch();
  try {
    for (const [i, name] of players.entries()) {
      const key = String(i + 1).repeat(32);
      for (const kind of ['daily', 'all']) {
        // Each player steers the pieces a way of its own; a game that plays
        // as another's for the most part (on the daily deal, pieces left to
        // fall at the start rest alike) is played again, otherwise.
        let posted = null;
        for (let again = 0; again < 10 && !(posted && posted.status === 201); again++) {
          const ticket = await board.ticket(kind);
          const moves = ['Up', 'Down', 'Space', 'Up', 'Up', 'Down', 'Left'];
          const script = Array.from({ length: 80 }, (_, k) =>
            (1000 - 90 * again + 500 * k + 37 * i) + ' ' +
            moves[(k * (i + 2) + i + again + (kind === 'all' ? 3 : 0)) % moves.length] + '\n').join('');
          posted = await board.post(ticket, name, key, b.recordedGame(tovlak, work, ticket, script));
          if (posted.status !== 201 && posted.json?.reason !== 'already_posted') break;
        }
        if (posted.status !== 201) throw new Error('the board refused a game of ' + name + ': ' + posted.text);
      }
    }

    const page = await t.openPage(browser, 1200, 744);
    await page.goto(board.origin + '/?daily=1');
    await t.until(page, () => TovlakPage.board.state().calendar !== null, 20000, 'a ticket in hand');
    await t.pressKey(page, 'Space', 1);
    // Pieces steered up and down by turns, and slammed.
    let turn = 0;
    await t.slamUntilNamePrompt(page, async () => {
      const steer = ['ArrowUp', 'ArrowUp', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp'][turn++ % 6];
      await page.keyboard.press(steer);
      await page.keyboard.press(steer);
      await page.keyboard.press('ArrowLeft');
    });
    await b.boardLine(page, 'type your name for the board below the table, then Enter');
    await t.until(page, () => TovlakPage.waitingForKey, 20000, 'the board name prompt');
    await page.keyboard.type('Web Player');
    await page.keyboard.press('Enter');
    await b.boardLine(page, /^score [\d,]+: rank \d+ of [\d,]+ on today's board/);
    // The title page that follows is complete well within its ten seconds.
    await t.until(page, (start) => performance.now() > start + 2000, 10000, 'the title page',
                  await page.evaluate(() => performance.now()));
    fs.mkdirSync(out, { recursive: true });
    await page.screenshot({ path: path.join(out, 'page-rank.png') });

    await page.goto(board.origin + '/board');
    await page.screenshot({ path: path.join(out, 'board.png') });
  } finally {
    await t.close(browser);
    await board.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
})().catch((err) => { t.fail(err.stack || String(err)); });

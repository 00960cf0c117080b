// The board's own pages in Chromium, on a board of 1,000 entries and two
// real games: /board, a player's page and an entry's page fit a phone in
// portrait (320 and 390 wide) and a desktop with no sideways scrolling,
// show every column they promise at that width (rank, name and score
// always), and on a touch screen every link is a finger (44 px) tall. The
// next and previous links, "find me" and the search by a name's first
// letters land where they should; a player's page lists that player's
// games only, a name with markup shown as text; the entry's page names its
// picture in its link preview tags, and the picture loads.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');
const b = require('./board_server');

const fill = process.argv[6];
if (!fill || !fs.existsSync(fill)) {
  console.error('FAIL: no board filling tool at ' + fill);
  process.exit(1);
}

const sizes = [{ width: 320, height: 640 }, { width: 390, height: 844 }, { width: 1280, height: 800 }];

// What a page shows at its width: whether it scrolls sideways, the
// headings of the columns shown (and whether each is inside the page),
// and the links too short for a finger.
function layout(page) {
  return page.evaluate(() => {
    const root = document.documentElement;
    const shown = (e) => getComputedStyle(e).display !== 'none' && e.getClientRects().length > 0;
    const columns = Array.from(document.querySelectorAll('th[scope=col]')).filter(shown).map((th) => {
      const r = th.getBoundingClientRect();
      return { text: th.textContent, inside: r.left >= 0 && r.right <= root.clientWidth + 0.5 };
    });
    const short = Array.from(document.querySelectorAll('a, input, button')).filter(shown)
      .map((a) => ({ text: a.textContent, height: a.getBoundingClientRect().height }))
      .filter((a) => a.height < 44);
    return { sideways: root.scrollWidth > root.clientWidth, columns, short };
  });
}

b.withBoards(async ({ browser, work, start, tovlak }) => {
  fs.mkdirSync(path.join(work, 'board'), { recursive: true });
  execFileSync(fill, ['--db', path.join(work, 'board', 'board.sqlite'), '--entries', '1000']);
  const board = await start('board');
  const posted = [];
  for (const name of ['<b>Zed</b>', 'Zelda']) {
    const ticket = await board.ticket();
    const answer = await board.post(ticket, name, 'player-key-of-' + name.replace(/\W/g, 'x') + '-000000',
                                    b.recordedGame(tovlak, work, ticket));
    t.check(answer.status === 201, 'posting ' + name + ': ' + answer.text);
    posted.push(answer.json.id);
  }
  const zed = posted[0];
  const pages = { board: '/board', player: '/board/player/%3Cb%3EZED%3C%2Fb%3E', entry: '/board/game/' + zed };
  // Each page's promised columns at a phone's width and at a desktop's.
  const promised = {
    board: { narrow: ['Rank', 'Name', 'Score', 'Game'], wide: ['Rank', 'Name', 'Score', 'Level', 'Columns', 'Date', 'Game'] },
    player: { narrow: ['Board', 'Score', 'Rank', 'Date', 'Level', 'Game'],
              wide: ['Board', 'Score', 'Rank', 'Level', 'Date', 'Board', 'Game'] },
    entry: { narrow: [], wide: [] },
  };
  for (const size of sizes) {
    for (const touch of size.width < 1000 ? [true] : [false, true]) {
      const context = await browser.createBrowserContext();
      const page = await t.openPage(context, size.width, size.height, { touch });
      for (const [what, address] of Object.entries(pages)) {
        const name = what + ' at ' + size.width + ' x ' + size.height + (touch ? ', touch' : '');
        await page.goto(board.origin + address);
        const got = await layout(page);
        t.check(!got.sideways, name + ': scrolls sideways');
        const headings = got.columns.map((c) => c.text);
        const expected = promised[what][size.width < 640 ? 'narrow' : 'wide'];
        t.check(expected.every((h) => headings.includes(h)) && got.columns.every((c) => c.inside),
                name + ': columns ' + JSON.stringify(got.columns) + ', promised ' + JSON.stringify(expected));
        if (touch) t.check(got.short.length === 0, name + ': links shorter than 44 px: ' + JSON.stringify(got.short.slice(0, 5)));
      }
      await context.close();
    }
  }

  const page = await t.openPage(browser, 390, 844, { touch: true });
  // Next and previous pages.
  const firstRank = () => page.$eval('tbody tr td', (td) => Number(td.textContent));
  await page.goto(board.origin + '/board');
  const entries = [];
  for (let offset = 0; offset < 1002; offset += 100)
    entries.push(...(await b.Board.prototype.api.call(board, 'GET', '/api/boards/all?limit=100&offset=' + offset)).json.entries);
  t.check(entries.length === 1002, 'the board holds ' + entries.length);
  const firstId = () => page.$eval('tbody tr', (tr) => tr.id);
  for (let n = 1; n <= 3; ++n) {
    await Promise.all([page.waitForNavigation(), page.click('a[rel=next]')]);
    t.check((await firstRank()) === 100 * n + 1 && (await firstId()) === 'entry-' + entries[100 * n].id,
            'next page ' + n + ': starts at ' + (await firstRank()));
  }
  await Promise.all([page.waitForNavigation(), page.click('a[rel=prev]')]);
  t.check((await firstRank()) === 201 && (await firstId()) === 'entry-' + entries[200].id,
          'previous page: starts at ' + (await firstRank()));

  // Find me: by name (the player's best), and by the entry just posted.
  // The marked row, once the page has scrolled to it.
  const marked = () => page.waitForFunction(() => {
    const row = document.querySelector('tr.marked');
    const r = row && row.getBoundingClientRect();
    return r && r.top >= -1 && r.bottom <= innerHeight + 1;
  }, { timeout: 5000, polling: 50 }).catch(() => {}).then(() => page.evaluate(() => {
    const row = document.querySelector('tr.marked');
    if (!row) return null;
    const r = row.getBoundingClientRect();
    return { id: row.id, rank: Number(row.cells[0].textContent), top: r.top, bottom: r.bottom, height: innerHeight,
             seen: r.top >= -1 && r.bottom <= innerHeight + 1,
             count: document.querySelectorAll('tr.marked').length };
  }));
  const best = entries.find((e) => e.name === 'PLAYER 432');
  await page.goto(board.origin + '/board');
  await page.type('#find', 'player  432');
  await Promise.all([page.waitForNavigation(), page.click('form[role=search] button')]);
  let row = await marked();
  t.check(row && row.id === 'entry-' + best.id && row.rank === best.rank && row.seen && row.count === 1,
          'find me by name: ' + JSON.stringify(row) + ', expected ' + JSON.stringify(best));
  await page.goto(board.origin + '/board?entry=' + zed);
  row = await marked();
  const zedRank = entries.findIndex((e) => e.id === zed) + 1;
  t.check(row && row.id === 'entry-' + zed && row.rank === zedRank && row.seen,
          'find me by entry: ' + JSON.stringify(row) + ', expected rank ' + zedRank);

  // The search by a name's first letters, as the claims fold case.
  await page.goto(board.origin + '/board/search');
  await page.type('#name', 'pLaYeR 12');
  await Promise.all([page.waitForNavigation(), page.click('form[role=search] button')]);
  const found = await page.$$eval('tbody td.name a', (as) => as.map((a) => a.textContent));
  t.check(found.length > 0 && found.every((n) => /^PLAYER 12\d*$/.test(n)) && found.includes('PLAYER 12') &&
          found.includes('PLAYER 129') && found.length === 11, 'search: ' + JSON.stringify(found));

  // A player's page: that player's games only, the name as text.
  await page.goto(board.origin + pages.player);
  const player = await page.evaluate(() => ({
    heading: document.querySelector('main h2').textContent, bold: document.querySelectorAll('main b').length,
    games: Array.from(document.querySelectorAll('a[href^="/board/game/"]')).map((a) => a.getAttribute('href')),
  }));
  t.check(player.heading === '<b>Zed</b>' && player.bold === 0 && player.games.length > 0 &&
          player.games.every((g) => g === '/board/game/' + zed), 'the player page: ' + JSON.stringify(player));

  // The entry's page: its preview tags name its picture, which loads.
  await page.goto(board.origin + pages.entry);
  await page.waitForFunction(() => document.querySelector('main img').complete, { timeout: 30000 });
  const entry = await page.evaluate(() => ({
    image: document.querySelector('meta[property="og:image"]').content,
    title: document.querySelector('meta[property="og:title"]').content,
    width: document.querySelector('main img').naturalWidth,
    share: document.getElementById('share').textContent,
  }));
  t.check(entry.image === '/board/game/' + zed + '.png' && entry.title.startsWith('TOVLAK: <b>Zed</b>, ') &&
          entry.width === 640 && /^TOVLAK all time: [\d,]+, level \d+, rank [\d,]+ of 1,002 \/board\/game\/\d+$/.test(entry.share),
          'the entry page: ' + JSON.stringify(entry));
  t.check(b.consoleProblems(page).length === 0, 'console: ' + JSON.stringify(b.consoleProblems(page)));
  if (!process.exitCode) console.log('the board pages fit 320, 390 and 1280 pixels; find me at rank ' + best.rank);
});

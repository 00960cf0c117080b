// After a posted game the hint line holds what the player needs and cuts
// none of it: the board's name, where the game stands, watch (for an
// all-time game: a daily game's is sealed while its day is open), share,
// the daily game and the hall of fame are on the screen and tappable, each
// a finger's height on a phone (390 x 844 and 320 x 640 upright), with no
// sideways scrolling, and on a desktop. share hands the system's share
// sheet the line and the entry's address; without one it copies them.
'use strict';

const t = require('./browser');
const b = require('./board_server');

const views = [
  { what: 'phone 390 x 844', width: 390, height: 844, touch: true, share: 'sheet', board: 'all' },
  { what: 'phone 320 x 640', width: 320, height: 640, touch: true, share: 'sheet', board: 'daily' },
  { what: 'desktop 1280 x 800', width: 1280, height: 800, touch: false, share: 'clipboard', board: 'daily' },
];
const neededFor = (board) => ['#board-name', '#board-note', ...(board === 'all' ? ['#board-watch'] : []), '#board-share',
                              '#board-daily', '#board-fame'];

// Where each needed element stands, and what a tap at its middle reaches.
function placed(selectors) {
  const vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
  const out = { sideways: document.documentElement.scrollWidth > vw, vw, vh, elements: {} };
  for (const s of selectors) {
    const e = document.querySelector(s);
    if (!e) {
      out.elements[s] = null;
      continue;
    }
    // A text that wraps is several boxes: each must be on the screen.
    const boxes = Array.from(e.getClientRects());
    const r = e.getBoundingClientRect();
    const first = boxes[0] || r;
    const hit = document.elementFromPoint(first.left + first.width / 2, first.top + first.height / 2);
    out.elements[s] = {
      onScreen: boxes.length > 0 && boxes.every((x) => x.width > 0 && x.left >= 0 && x.right <= vw + 0.5 &&
                                                        x.top >= 0 && x.bottom <= vh + 0.5),
      height: Math.min(...boxes.map((x) => x.height)),
      tappable: hit === e || e.contains(hit),
      link: e.tagName === 'A',
    };
  }
  return out;
}

b.withBoards(async ({ browser, work, start, tovlak }) => {
  const board = await start('share');
  for (let i = 0; i < views.length; ++i) {
    const v = views[i];
    const ticket = await board.ticket(v.board);
    const needed = neededFor(v.board);
    // Games that play differently, as the board tells games apart: each
    // steers every third of the moments 0.7 s apart, its own third (on 60
    // days' seeds no two of the three games played alike).
    let steps = '';
    for (let k = i; k < 30; k += 3) steps += 2000 + 700 * k + ' Up\n';
    const replay = b.recordedGame(tovlak, work, ticket, steps);
    const context = await browser.createBrowserContext();
    const page = await t.openPage(context, v.width, v.height, { touch: v.touch });
    await page.evaluateOnNewDocument((how) => {
      window.sharedWith = null;
      if (how === 'sheet') {
        navigator.share = (data) => {
          window.sharedWith = { sheet: data };
          return Promise.resolve();
        };
      } else {
        delete Navigator.prototype.share;
        Object.defineProperty(navigator, 'clipboard', {
          value: { writeText: (text) => { window.sharedWith = { copied: text }; return Promise.resolve(); } },
        });
      }
    }, v.share);
    await b.keepInPage(page, board, { ticket, replay, player: { key: String(i + 1).repeat(64), name: 'Sharer ' + i } });
    await page.goto(board.origin + '/?pause=0');
    const line = await b.boardLine(page, v.board === 'all' ? /^score [\d,]+: rank \d+ of \d+ on the all-time board/
                                                          : /^score [\d,]+: rank \d+ of \d+ on today's board/);
    if (!t.check(line, v.what + ': no standing told: ' + JSON.stringify((await b.boardState(page)).lines))) continue;
    // The layout settles once the line wrapped.
    await new Promise((r) => setTimeout(r, 300));
    const seen = await page.evaluate(placed, needed);
    t.check(!seen.sideways, v.what + ': the page scrolls sideways');
    if (v.board === 'daily') t.check(!(await page.$('#board-watch')), v.what + ': a watch link while the day is open');
    let good = true;
    for (const s of needed) {
      const e = seen.elements[s];
      good = t.check(e && e.onScreen && e.tappable, v.what + ': ' + s + ' is not on the screen to tap: ' +
                     JSON.stringify(e)) && good;
      if (e && e.link && v.touch) good = t.check(e.height >= 44, v.what + ': ' + s + ' is ' + e.height + ' px tall') && good;
    }

    if (v.touch) await page.tap('#board-share');
    else await page.click('#board-share');
    if (!(await t.until(page, () => window.sharedWith !== null, 5000, v.what + ': the share'))) continue;
    const shared = await page.evaluate(() => window.sharedWith);
    const entries = await board.entries();
    const url = board.origin + '/board/game/' + entries.find((e) => e.name === 'Sharer ' + i).id;
    const text = v.board === 'all' ? /^TOVLAK all-time: [\d,]+, level \d+, rank \d+ of \d+$/
                                   : /^TOVLAK daily (\d{4}-\d\d-\d\d): [\d,]+, level \d+, rank \d+ of \d+$/;
    if (v.share === 'sheet') {
      const d = shared.sheet;
      good = t.check(d && text.test(d.text) && (v.board === 'all' || d.text.match(text)[1] === b.today()) && d.url === url,
                     v.what + ': shared ' + JSON.stringify(d)) && good;
    } else {
      const [said, address] = (shared.copied || '').split(/ (?=http)/);
      good = t.check(text.test(said) && address === url, v.what + ': copied ' + JSON.stringify(shared)) && good;
      good = t.check(await t.until(page, () => document.getElementById('board-share').textContent === 'copied',
                                   5000, v.what + ': the link saying copied'), v.what + ': no "copied"') && good;
    }
    if (good) console.log(v.what + ': ' + line + (v.board === 'all' ? ' · watch' : '') + ' · share, all on the screen; shared ' +
                          JSON.stringify(shared));
    await context.close();
  }
});

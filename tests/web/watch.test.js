// An entry watched on the page with its controls, against a stand-in
// board: the hint line names whose game it is, pause holds the game's
// clock, x8 and a jump to level 5 and as fast as it goes play on to the
// end, and the trace is the native program's of the whole recording. A
// recording the board keeps back is refused in the board's words.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

const sealed = 'the recordings of the daily board of 2027-01-03 are kept sealed until the day is over';

function json(status, body) {
  return (req, res) => {
    res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
    res.end(JSON.stringify(body));
  };
}

const state = (page) => page.evaluate(() => ({ ...TovlakPage.watch,
                                               who: document.getElementById('watch-who').textContent,
                                               where: document.getElementById('watch-where').textContent }));

t.inBrowser(async ({ browser, server, tovlak, replays }) => {
  const file = path.join(replays, 'long_level_12.replay');
  const expected = t.runNative(tovlak, ['--replay', file, '--headless', '--trace']).split('\n').filter((l) => l);
  const page = await t.openPage(browser);
  await page.goto(server.origin + '/index.html?trace=1&pause=0&replay=' + encodeURIComponent('/api/games/7/replay'));
  if (!(await t.until(page, () => TovlakPage.watch && TovlakPage.watch.level >= 1, 30000, 'the watch under way')))
    return;
  await t.until(page, () => /Shown/.test(document.getElementById('watch-who').textContent), 10000, 'the name');
  let s = await state(page);
  t.check(s.who === "Shown <b>'s game: 467,474, rank 3 of 120 on the daily board of 2027-01-03",
          'the hint line names the game: ' + s.who);
  t.check(/^level 1 of 12, 0:0\d of 7:\d\d, x1$/.test(s.where), 'where it stands: ' + s.where);

  await page.click('#watch-pause');
  if (!(await t.until(page, () => TovlakPage.watch.paused, 5000, 'paused'))) return;
  const pausedAt = (await state(page)).gameMs;
  await new Promise((r) => setTimeout(r, 1000));
  s = await state(page);
  t.check(s.paused && s.gameMs === pausedAt && /, paused$/.test(s.where),
          'paused, the clock stands: ' + pausedAt + ' then ' + s.gameMs + ' (' + s.where + ')');

  await page.click('#watch-pause');
  await page.click('#watch-speeds button[data-speed="8"]');
  if (!(await t.until(page, () => TovlakPage.watch.speed === 8 && !TovlakPage.watch.paused, 5000, 'x8'))) return;
  await page.select('#watch-level', '5');
  if (!(await t.until(page, () => TovlakPage.watch.level === 5 && !TovlakPage.watch.seekLevel, 20000, 'level 5')))
    return;
  s = await state(page);
  t.check(/^level 5 of 12, .*, x8$/.test(s.where), 'at level 5, x8: ' + s.where);
  await page.click('#watch-speeds button[data-speed="0"]');
  if (!(await t.until(page, () => TovlakPage.ended, 120000, 'the end of the replay'))) return;
  const lines = page.consoleLines.filter((m) => m.type === 'log').map((m) => m.text);
  let first = 0;
  while (first < expected.length && lines[first] === expected[first]) ++first;
  if (t.check(lines.length === expected.length && first === lines.length,
              'the trace differs from line ' + (first + 1) + ': page "' + lines[first] + '", native "' +
              expected[first] + '"'))
    console.log('watched with pause, x8, a jump to level 5 and fastest: ' + lines.length + ' trace lines as native');

  // Kept back by the board: its message where the page says why.
  await page.goto(server.origin + '/index.html?replay=' + encodeURIComponent('/api/games/8/replay'));
  if (await t.until(page, () => TovlakPage.ended, 30000, 'the refusal')) {
    const said = await page.evaluate(() => document.getElementById('ended').textContent);
    if (t.check(said.startsWith('The replay /api/games/8/replay was not loaded: the board says: ' + sealed + '.'),
                'the refusal says: ' + said))
      console.log('refused: ' + said);
  }
}, ({ replays }) => ({
  routes: {
    '/api/games/7/replay': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' });
      res.end(fs.readFileSync(path.join(replays, 'long_level_12.replay')));
    },
    '/api/games/7': json(200, { id: '7', name: 'Shown <b>', score: 467474, level: 12, columns: 80, rank: 3,
                                entries: 120, date: '2027-01-03T10:00:00Z', day: '2027-01-03' }),
    '/api/games/8/replay': json(404, { error: sealed + '.', reason: 'not_found' }),
  },
}));

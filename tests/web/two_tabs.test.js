// Two tabs of the page each play a game to the name entry over the same
// stored table; the first saves "Alice", then the second "Bob". Each save
// re-reads the stored table and puts its own entry in by the table's rule,
// so a new tab shows both, and so does the second tab's own table. The
// merge itself, from a table read before another tab's save: the entry
// goes in where the game puts it (below an equal score), and one that no
// longer qualifies leaves the stored table as it is.
'use strict';

const t = require('./browser');

// A table of the given [name, score] rows, the rest nobody with no points.
function table(rows) {
  const bytes = t.lowScoreTable();
  rows.forEach(([name, score], i) => {
    bytes.fill(0, i * 46, i * 46 + 40);
    bytes.write(name, i * 46, 'latin1');
    bytes.writeInt32LE(score, i * 46 + 40);
    bytes.writeInt16LE(1, i * 46 + 44);
  });
  return bytes;
}
const tens = Array.from({ length: 10 }, (_, i) => ['best ' + i, 1000 - i]);

const merges = [
  { name: 'between two stored entries', stored: [['Alice', 500], ['Bob', 300]], base: [], game: [['Carol', 400]],
    kept: ['Alice', 'Carol', 'Bob'] },
  { name: 'below an equal score', stored: [['Alice', 500], ['Bob', 300]], base: [], game: [['Dave', 300]],
    kept: ['Alice', 'Bob', 'Dave'] },
  { name: 'over a table the game had read', stored: [['Alice', 500], ['Bob', 300]], base: [['Alice', 500]],
    game: [['Alice', 500], ['Erin', 450]], kept: ['Alice', 'Erin', 'Bob'] },
  { name: 'no longer good enough', stored: tens, base: [], game: [['Frank', 400]], kept: tens.map((r) => r[0]) },
];

t.inBrowser(async ({ browser, server }) => {
  const url = server.origin + '/index.html?time=virtual&pause=0';
  const setup = await t.openPage(browser);
  await setup.goto(url);
  await t.until(setup, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
  await t.dropLowTable(setup);
  await setup.close();

  const tabs = [];
  for (const name of ['Alice', 'Bob']) {
    const page = await t.openPage(browser);
    await page.goto(url);
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, name + "'s tab: the first frame");
    await page.keyboard.press('Space');
    await t.until(page, () => TovlakPage.charsRead >= 1, 20000, name + "'s tab: the game to start");
    await t.slamUntilNamePrompt(page, () => page.keyboard.press('ArrowLeft'));
    tabs.push({ name, page });
  }
  for (const { name, page } of tabs) {
    await page.bringToFront();
    const kept = await page.evaluate(() => TovlakPage.scoresKept);
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
    await t.until(page, (n) => TovlakPage.scoresKept > n, 10000, name + "'s entry to be kept", kept);
  }
  const names = (table) => t.scoreEntries(table).map((e) => e.name);
  const second = names(await t.pageScoreFile(tabs[1].page));

  const fresh = await t.openPage(browser);
  await fresh.goto(url);
  await t.until(fresh, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame of a new tab');
  const shown = names(await t.pageScoreFile(fresh));
  const both = (list) => list.includes('Alice') && list.includes('Bob');
  if (t.check(both(shown) && both(second), 'a new tab shows ' + JSON.stringify(shown) + ', the second tab ' +
              JSON.stringify(second)))
    console.log('both entries kept: ' + JSON.stringify(shown));

  for (const m of merges) {
    const kept = await fresh.evaluate(async (stored, base, game) => {
      await TovlakScores.replace(new Uint8Array(stored));
      await TovlakScores.save(new Uint8Array(game), new Uint8Array(base));
      return Array.from(await TovlakScores.read());
    }, Array.from(table(m.stored)), Array.from(table(m.base)), Array.from(table(m.game)));
    const got = names(Buffer.from(kept)).filter((n) => !n.startsWith('nobody'));
    if (t.check(JSON.stringify(got) === JSON.stringify(m.kept), m.name + ': kept ' + JSON.stringify(got)))
      console.log(m.name + ': ' + JSON.stringify(got));
  }
});

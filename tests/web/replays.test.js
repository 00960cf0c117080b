// Every recorded game of the repository, replayed in the page in virtual
// time with the trace on, writes to the browser's console line for line
// what the native program prints for it; so does one dropped on the page
// while the program runs.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

function replayFiles(dir) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...replayFiles(full));
    else if (entry.name.endsWith('.replay')) found.push(full);
  }
  return found.sort();
}

function nativeTrace(tovlak, file) {
  const lines = t.runNative(tovlak, ['--replay', file, '--headless', '--trace']).split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The page's console holds the trace lines and nothing else (after the
// lines of a game that was playing, with after_live).
function compare(name, consoleLines, expected, afterLive = false) {
  let lines = consoleLines.filter((m) => m.type === 'log').map((m) => m.text);
  if (afterLive) lines = lines.slice(Math.max(0, lines.length - expected.length));
  const others = consoleLines.filter((m) => m.type !== 'log');
  t.check(others.length === 0, name + ': console: ' + JSON.stringify(others));
  let first = 0;
  while (first < Math.max(lines.length, expected.length) && lines[first] === expected[first]) ++first;
  if (t.check(lines.length === expected.length && first === lines.length,
              name + ': the trace differs from line ' + (first + 1) + ': page "' + lines[first] +
              '", native "' + expected[first] + '"'))
    console.log(name + ': ' + lines.length + ' trace lines as the native program prints them');
}

t.inBrowser(async ({ browser, server, tovlak, replays }) => {
  const files = replayFiles(replays);
  t.check(files.length > 0, 'no replays in ' + replays);
  const page = await t.openPage(browser);
  for (const file of files) {
    const name = path.relative(replays, file);
    const expected = nativeTrace(tovlak, file);
    page.consoleLines = [];
    await page.goto(server.origin + '/index.html?time=virtual&trace=1&replay=' +
                    encodeURIComponent('replays/' + name.split(path.sep).join('/')));
    if (!(await t.until(page, () => TovlakPage.ended, 120000, 'the end of ' + name))) continue;
    compare(name, page.consoleLines, expected);
  }

  // Dropped on a page that plays, a replay breaks off the program and
  // plays; its trace follows that of the game broken off.
  const dropped = path.join(replays, 'every_key.replay');
  await page.goto(server.origin + '/index.html?time=virtual&trace=1');
  await t.until(page, () => TovlakPage.gameMs > 1000, 20000, 'the program running');
  page.consoleLines = [];
  await page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'every_key.replay'));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, cancelable: true }));
  }, Array.from(fs.readFileSync(dropped)));
  if (await t.until(page, () => TovlakPage.ended, 120000, 'the end of the dropped replay'))
    compare('every_key.replay dropped', page.consoleLines, nativeTrace(tovlak, dropped), true);
}, ({ replays }) => ({ folders: { replays } }));

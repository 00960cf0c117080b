// Every recorded game of the repository, replayed in the page in virtual
// time with the trace on, writes to the browser's console line for line
// what the native program prints for it.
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

(async () => {
  const { pageDir, tovlak, replays } = t.settings();
  const files = replayFiles(replays);
  t.check(files.length > 0, 'no replays in ' + replays);
  const server = await t.serve(pageDir, { replays });
  const browser = await t.launch();
  try {
    const page = await t.openPage(browser);
    for (const file of files) {
      const name = path.relative(replays, file);
      const expected = t.runNative(tovlak, ['--replay', file, '--headless', '--trace']).split('\n');
      if (expected[expected.length - 1] === '') expected.pop();
      page.consoleLines = [];
      await page.goto(server.origin + '/index.html?time=virtual&trace=1&replay=' +
                      encodeURIComponent('replays/' + name.split(path.sep).join('/')));
      if (!(await t.until(page, () => TovlakPage.ended, 120000, 'the end of ' + name))) continue;
      const lines = page.consoleLines.filter((m) => m.type === 'log').map((m) => m.text);
      const others = page.consoleLines.filter((m) => m.type !== 'log');
      t.check(others.length === 0, name + ': console: ' + JSON.stringify(others));
      let first = 0;
      while (first < Math.max(lines.length, expected.length) && lines[first] === expected[first]) ++first;
      if (t.check(lines.length === expected.length && first === lines.length,
                  name + ': the trace differs from line ' + (first + 1) + ': page "' + lines[first] +
                  '", native "' + expected[first] + '"'))
        console.log(name + ': ' + lines.length + ' trace lines as the native program prints them');
    }
  } finally {
    await t.close(browser);
    server.close();
  }
})().catch((err) => { t.fail(err.stack || String(err)); });

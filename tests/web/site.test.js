// The site folder the build serves holds the page's own files and nothing
// of the build tree (no CMakeCache.txt, Makefiles, libraries), and none of
// them names the builder's folders. The service worker keeps exactly the
// other files; the manifest's icons are PNGs of the sizes it gives.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');

const { pageDir } = t.settings();
const expected = ['api', 'index.html', 'manifest.webmanifest', 'tovlak-192.png', 'tovlak-512.png', 'tovlak-board.js',
                  'tovlak-page.js', 'tovlak-scores.js', 'tovlak-sw.js', 'tovlak-touch.js', 'tovlak.js', 'tovlak.wasm'];
const found = fs.readdirSync(pageDir).sort();
t.check(JSON.stringify(found) === JSON.stringify(expected), 'the site holds ' + JSON.stringify(found));

const source = path.resolve(__dirname, '..', '..'), build = path.resolve(pageDir, '..');
for (const name of found.filter((n) => fs.statSync(path.join(pageDir, n)).isFile())) {
  const bytes = fs.readFileSync(path.join(pageDir, name)).toString('latin1');
  for (const folder of [source, build])
    t.check(!bytes.includes(folder), name + ' names the folder ' + folder);
}

const noBoard = path.join(pageDir, 'api', 'boards', 'all');
const listed = (dir) => fs.readdirSync(dir, { recursive: true }).sort();
t.check(JSON.stringify(listed(path.join(pageDir, 'api'))) === '["boards","boards/all"]' &&
        JSON.parse(fs.readFileSync(noBoard, 'utf8')).board === 'none' &&
        !('entries' in JSON.parse(fs.readFileSync(noBoard, 'utf8'))),
        'the site\'s api/ holds ' + JSON.stringify(listed(path.join(pageDir, 'api'))));

const worker = fs.readFileSync(path.join(pageDir, 'tovlak-sw.js'), 'utf8');
const cached = JSON.parse(worker.match(/const files = (\[.*\]);/)[1].replace(/'/g, '"')).sort();
t.check(JSON.stringify(cached) === JSON.stringify(expected.filter((n) => n !== 'tovlak-sw.js' && n !== 'api')),
        'the service worker keeps ' + JSON.stringify(cached));
t.check(/const build = '[0-9a-f]{16}';/.test(worker), 'the service worker names no build');

const manifest = JSON.parse(fs.readFileSync(path.join(pageDir, 'manifest.webmanifest'), 'utf8'));
for (const icon of manifest.icons) {
  const png = t.readPng(path.join(pageDir, icon.src));
  t.check(icon.sizes === png.width + 'x' + png.height, icon.src + ' is ' + png.width + ' x ' + png.height);
}
if (!process.exitCode) console.log('the site: ' + found.join(', '));

// What goes wrong says so in one line on the page, never a blank page: a
// browser without WebAssembly, a failed download of the .wasm, storage
// refused (where the game still plays, keeping scores for the visit).
'use strict';

const t = require('./browser');

const cases = [
  { name: 'no WebAssembly', prepare: () => { delete window.WebAssembly; }, says: /cannot run WebAssembly/, plays: false },
  { name: 'no .wasm', blockWasm: true, says: /could not be loaded \(tovlak\.wasm: 404/, plays: false },
  { name: 'storage refused', prepare: () => { Object.defineProperty(window, 'indexedDB', { get: () => undefined }); },
    says: /refused storage/, plays: true },
];

t.inBrowser(async ({ browser, server }) => {
  for (const c of cases) {
    const page = await t.openPage(browser);
    if (c.prepare) await page.evaluateOnNewDocument(c.prepare);
    if (c.blockWasm) {
      await page.setRequestInterception(true);
      page.on('request', (r) => (r.url().endsWith('.wasm')
        ? r.respond({ status: 404, contentType: 'text/plain', body: 'not found' }) : r.continue()));
    }
    await page.goto(server.origin + '/index.html');
    const shown = await t.until(page, (re) => new RegExp(re).test(document.getElementById('message').textContent) &&
                                !document.getElementById('message').hidden, 20000, c.name + ': its message',
                                c.says.source);
    if (c.plays) await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, c.name + ': the game');
    const line = await page.evaluate(() => document.getElementById('message').textContent);
    if (shown) console.log(c.name + ': "' + line + '"');
    await page.close();
  }
});

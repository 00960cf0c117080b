// The page served by a real board plays, installs and runs offline under
// the board's security policy, which nothing of the page breaks. Every
// path the board serves, the page's files as its own answers, carries the
// policy with frame-ancestors 'none', nosniff and a referrer policy; a
// file whose name (or a folder's) begins with a dot is not served.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const t = require('./browser');
const b = require('./board_server');

function checkHeaders(what, headers) {
    const policy = headers['content-security-policy'] || '';
    t.check(/(^|;)\s*frame-ancestors 'none'/.test(policy), what + ': no frame-ancestors \'none\' in "' + policy + '"');
    const scripts = (policy.match(/script-src[^;]*/) || [''])[0];
    t.check(
        !/'unsafe-inline'/.test(scripts) && !/'unsafe-eval'|\*/.test(policy),
        what + ': a loose policy "' + policy + '"');
    t.check(headers['x-content-type-options'] === 'nosniff', what + ': no nosniff');
    t.check(!!headers['referrer-policy'], what + ': no referrer policy');
}

(async () => {
    const given = t.settings();
    const work = t.temporaryDirectory();
    const site = path.join(work, 'site');
    fs.cpSync(given.pageDir, site, {recursive: true});
    fs.writeFileSync(path.join(site, '.hidden'), 'HIDDEN');
    fs.mkdirSync(path.join(site, '.git'));
    fs.writeFileSync(path.join(site, '.git', 'config'), 'HIDDEN');
    const browser = await t.launch();
    const board = await b.startBoard(site, work, 'board');
    try {
        const page = await t.openPage(browser);
        const served = [];
        page.on('response', (r) => {
            if (r.url().startsWith(board.origin)) served.push({path: new URL(r.url()).pathname, headers: r.headers()});
        });
        await page.evaluateOnNewDocument(() => {
            window.policyViolations = [];
            document.addEventListener(
                'securitypolicyviolation',
                (e) => window.policyViolations.push(e.violatedDirective + ' ' + e.blockedURI));
        });
        const cdp = await page.createCDPSession();
        await page.goto(board.origin + '/');
        await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
        await t.until(
            page, () => navigator.serviceWorker.controller !== null, 20000, 'the service worker to take the page');
        await b.boardLine(page, /./, 20000);
        const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
        t.check(installabilityErrors.length === 0, 'not installable: ' + JSON.stringify(installabilityErrors));
        t.check(await t.pressKey(page, 'Space', 1) && await t.pressKey(page, 'ArrowUp', 2), 'a game did not start');

        // What the page loaded, and the board's other answers.
        const paths = new Set(served.map((s) => s.path));
        for (const p of ['/', '/tovlak.js', '/tovlak.wasm', '/tovlak-page.js', '/manifest.webmanifest'])
            t.check(paths.has(p), 'the page did not load ' + p + ': ' + [...paths].join(' '));
        for (const s of served) checkHeaders('the page\'s ' + s.path, s.headers);
        for (const p
                 of ['/index.html', '/tovlak-sw.js', '/tovlak-192.png', '/board', '/api/boards/all', '/api/nothing',
                     '/missing.js']) {
            const r = await fetch(board.origin + p);
            checkHeaders(p + ' (' + r.status + ')', Object.fromEntries(r.headers));
        }
        for (const p of ['/.hidden', '/.git/config', '/.git/', '/%2ehidden']) {
            const r = await fetch(board.origin + p);
            const text = await r.text();
            t.check(r.status === 404 && !text.includes('HIDDEN'), p + ' was answered ' + r.status);
        }

        // Offline: the board is gone and the network cut.
        await board.stop();
        await page.setOfflineMode(true);
        await page.reload();
        await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame offline');
        t.check(
            await t.pressKey(page, 'Space', 1) && await t.pressKey(page, 'ArrowUp', 2),
            'offline, a game did not start');

        const violations = await page.evaluate(() => window.policyViolations);
        t.check(violations.length === 0, 'the policy refused ' + JSON.stringify(violations));
        const refused = page.consoleLines.filter((m) => /Content Security Policy|Refused to/.test(m.text));
        t.check(refused.length === 0, 'the console: ' + JSON.stringify(refused));
    } finally {
        await t.close(browser);
        await board.stop();
        fs.rmSync(work, {recursive: true, force: true});
    }
})().catch((err) => {
    t.fail(err.stack || String(err));
});

// The page played for a board behind nginx over https, as the shipped
// configuration has it (only its addresses and certificate changed): nginx
// takes TLS with a certificate made here and passes the page, its tickets
// and its posted game to the board on 127.0.0.1, which trusts it as its
// proxy. A game played by keys on the page is posted and ranked through it.
'use strict';

const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const t = require('./browser');
const b = require('./board_server');

// The shipped server blocks with this test's addresses and certificate;
// each line replaced must be there as shipped.
function configured(dir, httpsPort, httpPort, boardPort) {
  let conf = fs.readFileSync(path.join(__dirname, '../../data/nginx/tovlak-board-nginx.conf'), 'utf8');
  const changes = [
    ['listen 203.0.113.10:443 ssl http2;', 'listen 127.0.0.1:' + httpsPort + ' ssl http2;'],
    ['listen 203.0.113.10:80;', 'listen 127.0.0.1:' + httpPort + ';'],
    ['/etc/ssl/certs/board.example.org.pem', path.join(dir, 'server.pem')],
    ['/etc/ssl/private/board.example.org.key', path.join(dir, 'server.key')],
    ['http://127.0.0.1:8080', 'http://127.0.0.1:' + boardPort],
  ];
  for (const [from, to] of changes) {
    if (!t.check(conf.includes(from), 'the shipped configuration has no "' + from + '"')) continue;
    conf = conf.replace(from, to);
  }
  // Only the IPv4 loopback here.
  return conf.replace(/.*listen \[2001:db8::10\].*\n/g, '');
}

// nginx in a folder of its own, one process that dies with this test's.
async function startNginx(dir, servers, port) {
  for (const d of ['logs', 'temp']) fs.mkdirSync(path.join(dir, d), { recursive: true });
  fs.writeFileSync(path.join(dir, 'servers.conf'), servers);
  const temp = (what) => '  ' + what + '_temp_path ' + path.join(dir, 'temp', what) + ';\n';
  fs.writeFileSync(path.join(dir, 'nginx.conf'),
                   'master_process off;\ndaemon off;\nworker_processes 1;\npid ' + path.join(dir, 'nginx.pid') + ';\n' +
                   'error_log ' + path.join(dir, 'logs/error.log') + ' info;\nevents { worker_connections 256; }\n' +
                   'http {\n  access_log ' + path.join(dir, 'logs/access.log') + ';\n' + temp('client_body') +
                   temp('proxy') + temp('fastcgi') + temp('uwsgi') + temp('scgi') + '  include ' +
                   path.join(dir, 'servers.conf') + ';\n}\n');
  const nginx = spawn('/usr/bin/setpriv', ['--pdeathsig', 'KILL', '/usr/sbin/nginx', '-p', dir, '-e',
                                           path.join(dir, 'logs/error.log'), '-c', path.join(dir, 'nginx.conf')],
                      { stdio: 'ignore' });
  for (const deadline = Date.now() + 20000; Date.now() < deadline;) {
    const up = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1', () => { s.end(); resolve(true); });
      s.on('error', () => resolve(false));
    });
    if (up) return nginx;
    await new Promise((r) => setTimeout(r, 50));
  }
  t.check(false, 'nginx did not start: ' + fs.readFileSync(path.join(dir, 'logs/error.log'), 'utf8'));
  return nginx;
}

b.withBoards(async ({ browser, work, start }) => {
  if (!fs.existsSync('/usr/sbin/nginx')) t.missingTool('nginx is not installed (scripts/deps/test.list)');
  const board = await start('behind-nginx');
  await board.stop();
  board.extra = ['--proxy', '127.0.0.1'];
  await board.start();

  const dir = path.join(work, 'nginx');
  fs.mkdirSync(dir, { recursive: true });
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-keyout',
                           path.join(dir, 'server.key'), '-out', path.join(dir, 'server.pem'), '-subj', '/CN=127.0.0.1',
                           '-days', '2', '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  const httpsPort = await b.freePort(), httpPort = await b.freePort();
  const nginx = await startNginx(dir, configured(dir, httpsPort, httpPort, board.port), httpsPort);
  const origin = 'https://127.0.0.1:' + httpsPort;
  try {
    const context = await browser.createBrowserContext();
    const page = await t.openPage(context);
    // The certificate is this test's own: the browser takes it.
    const session = await page.createCDPSession();
    await session.send('Security.setIgnoreCertificateErrors', { ignore: true });
    await page.goto(origin + '/?pause=0');
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, 'the first frame');
    await t.until(page, () => TovlakPage.board.state().calendar !== null, 20000, 'a ticket in hand');
    await t.dropLowTable(page);
    if (!(await t.pressKey(page, 'Space', 1))) return;
    await t.slamUntilNamePrompt(page, () => page.keyboard.press('ArrowLeft'));
    await page.keyboard.type('Local Hero');
    await page.keyboard.press('Enter');
    if (await b.boardLine(page, 'type your name for the board below the table, then Enter')) {
      await t.until(page, () => TovlakPage.waitingForKey, 20000, 'the board name prompt');
      await page.keyboard.type('Via Nginx');
      await page.keyboard.press('Enter');
    }
    const line = await b.boardLine(page, /^score [\d,]+: rank 1 of 1 on the all-time board$/);
    const entries = await board.entries();
    t.check(line && entries.length === 1 && entries[0].name === 'Via Nginx' &&
            line === 'score ' + entries[0].score.toLocaleString('en-US') + ': rank 1 of 1 on the all-time board',
            'through nginx: ' + line + ' ' + JSON.stringify(entries));
    const access = fs.readFileSync(path.join(dir, 'logs/access.log'), 'utf8');
    for (const request of ['GET /?pause=0 ', 'GET /tovlak.wasm ', 'POST /api/tickets ', 'POST /api/games '])
      t.check(access.includes('"' + request), 'nginx passed no ' + request.trim() + ':\n' + access);
    if (!process.exitCode) console.log('played and posted through nginx over https: ' + line);
    await context.close();
  } finally {
    nginx.kill('SIGKILL');
  }
});

// The screen takes the largest 4:3 area of the page above the hint line,
// centred, measured in device pixels (so HiDPI screens show it sharp); its
// canvas holds the picture enlarged by the largest whole factors that fit
// that area, in both graphics modes and for any page size.
'use strict';

const t = require('./browser');

const cases = [
  { width: 1280, height: 744, scale: 1, adapter: 'vga' },
  { width: 800, height: 1000, scale: 1, adapter: 'vga' },
  { width: 900, height: 700, scale: 2, adapter: 'vga' },
  { width: 1000, height: 624, scale: 1.5, adapter: 'cga' },
];

t.inBrowser(async ({ browser, server }) => {
  for (const c of cases) {
    const name = c.width + ' x ' + c.height + ' at ' + c.scale + ' (' + c.adapter + ')';
    const page = await t.openPage(browser);
    await page.setViewport({ width: c.width, height: c.height, deviceScaleFactor: c.scale });
    await page.goto(server.origin + '/index.html?adapter=' + c.adapter);
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, name + ': the first frame');
    const got = await page.evaluate(() => {
      const s = document.getElementById('screen'), stage = document.getElementById('stage');
      const r = s.getBoundingClientRect();
      return { canvasW: s.width, canvasH: s.height, x: r.left, y: r.top, w: r.width, h: r.height,
               stageW: stage.clientWidth, stageH: stage.clientHeight, ratio: devicePixelRatio };
    });
    const stageW = Math.round(got.stageW * got.ratio), stageH = Math.round(got.stageH * got.ratio);
    const w = Math.min(stageW, Math.floor(stageH * 4 / 3)), h = Math.min(stageH, Math.floor(stageW * 3 / 4));
    const pictureH = c.adapter === 'cga' ? 200 : 350;
    const kx = Math.max(1, Math.floor(w / 640)), ky = Math.max(1, Math.floor(h / pictureH));
    const ok = Math.abs(got.w * got.ratio - w) <= 1 && Math.abs(got.h * got.ratio - h) <= 1 &&
               got.canvasW === 640 * kx && got.canvasH === pictureH * ky &&
               Math.abs(got.x * 2 + got.w - got.stageW) <= 1 && Math.abs(got.y * 2 + got.h - got.stageH) <= 1;
    if (t.check(ok, name + ': ' + JSON.stringify(got) + ', expected ' + w + ' x ' + h + ' device pixels'))
      console.log(name + ': ' + w + ' x ' + h + ' device pixels, centred, from a canvas of ' + got.canvasW + ' x ' +
                  got.canvasH);
    await page.close();
  }
});

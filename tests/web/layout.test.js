// The screen takes the largest 4:3 area of its stage, centred, measured in
// device pixels (so HiDPI screens show it sharp); its canvas holds the
// picture enlarged by the largest whole factors that fit that area, in
// both graphics modes and for any page size. Without touch the stage is the
// page above the hint line and no touch control shows; on a phone the
// picture spans the width at the top with the controls below it
// (portrait), or stands as large as it fits with the controls beside it
// (landscape). The picture is whole, nothing covers it, the controls are
// large enough for a thumb and the page never scrolls.
'use strict';

const t = require('./browser');

const cases = [
  { width: 1280, height: 744, scale: 1, adapter: 'vga' },
  { width: 1280, height: 800, scale: 1, adapter: 'vga' },
  { width: 800, height: 1000, scale: 1, adapter: 'vga' },
  { width: 900, height: 700, scale: 2, adapter: 'vga' },
  { width: 1000, height: 624, scale: 1.5, adapter: 'cga' },
  { width: 390, height: 844, scale: 3, adapter: 'vga', touch: 'portrait' },
  { width: 844, height: 390, scale: 3, adapter: 'vga', touch: 'landscape' },
  { width: 390, height: 844, scale: 2, adapter: 'cga', touch: 'portrait' },
];

// Whether two rectangles (of getBoundingClientRect) overlap.
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

t.inBrowser(async ({ browser, server }) => {
  for (const c of cases) {
    const name = c.width + ' x ' + c.height + ' at ' + c.scale + ' (' + c.adapter + (c.touch ? ', touch' : '') + ')';
    const page = await t.openPage(browser, c.width, c.height, { touch: !!c.touch, scale: c.scale });
    await page.goto(server.origin + '/index.html?adapter=' + c.adapter);
    await t.until(page, () => TovlakPage.firstFrameAt !== null, 20000, name + ': the first frame');
    const got = await page.evaluate(() => {
      const rect = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
      };
      const s = document.getElementById('screen'), stage = document.getElementById('stage');
      const controls = document.getElementById('touch');
      const buttons = Array.from(controls.querySelectorAll('#buttons button')).map((b) => b.getBoundingClientRect());
      const root = document.documentElement;
      return { canvasW: s.width, canvasH: s.height, screen: rect('screen'), stage: rect('stage'), hint: rect('hint'),
               stageW: stage.clientWidth, stageH: stage.clientHeight, ratio: devicePixelRatio,
               controls: controls.hidden ? null : rect('touch'), pad: controls.hidden ? null : rect('pad'),
               tovlakHeight: buttons.length ? buttons[0].height : 0,
               smallest: Math.min(...buttons.map((b) => Math.min(b.width, b.height))),
               scrolls: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight ||
                        document.body.scrollHeight > root.clientHeight,
               viewport: { w: root.clientWidth, h: root.clientHeight },
               // What a finger on the picture or the pad may not do: scroll,
               // zoom, select, call up a menu (a long press's).
               still: ['stage', 'pad'].every((id) => getComputedStyle(document.getElementById(id)).touchAction === 'none') &&
                      getComputedStyle(document.body).userSelect === 'none' &&
                      ['stage', 'pad'].every((id) => !document.getElementById(id).dispatchEvent(
                        new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))) };
    });
    const stageW = Math.round(got.stageW * got.ratio), stageH = Math.round(got.stageH * got.ratio);
    const w = Math.min(stageW, Math.floor(stageH * 4 / 3)), h = Math.min(stageH, Math.floor(stageW * 3 / 4));
    const pictureH = c.adapter === 'cga' ? 200 : 350;
    const kx = Math.max(1, Math.floor(w / 640)), ky = Math.max(1, Math.floor(h / pictureH));
    const s = got.screen;
    const fits = Math.abs(s.width * got.ratio - w) <= 1 && Math.abs(s.height * got.ratio - h) <= 1 &&
                 got.canvasW === 640 * kx && got.canvasH === pictureH * ky &&
                 Math.abs(s.left * 2 + s.width - (got.stage.left * 2 + got.stageW)) <= 1 &&
                 Math.abs(s.top * 2 + s.height - (got.stage.top * 2 + got.stageH)) <= 1;
    const whole = s.left >= 0 && s.top >= 0 && s.right <= got.viewport.w + 0.5 && s.bottom <= got.hint.top + 0.5 &&
                  Math.abs(s.width / s.height - 4 / 3) < 0.01;
    t.check(fits && whole && !got.scrolls, name + ': ' + JSON.stringify(got) + ', expected ' + w + ' x ' + h +
            ' device pixels, whole, with no scrolling');
    if (!c.touch) {
      t.check(got.controls === null, name + ': touch controls without touch');
      t.check(got.stage.height === c.height - got.hint.height && got.stage.width === c.width,
              name + ': the stage is not the page above the hint line: ' + JSON.stringify(got.stage));
    } else {
      const placed = c.touch === 'portrait'
        ? s.width >= got.viewport.w - 1 && s.top < 1 && got.controls.top >= s.bottom - 0.5
        : got.controls.left >= s.right - 0.5 && s.height >= got.hint.top - 1;
      t.check(got.controls && placed && !overlap(got.controls, s) && !overlap(got.controls, got.hint) &&
              got.controls.bottom <= got.hint.top + 0.5 && got.controls.right <= got.viewport.w + 0.5,
              name + ': the controls are not ' + (c.touch === 'portrait' ? 'below' : 'beside') + ' the picture: ' +
              JSON.stringify(got));
      t.check(got.still, name + ': touches may scroll, zoom, select or call up menus');
      t.check(got.tovlakHeight >= 64 && got.smallest >= 44 && got.pad.height >= 120,
              name + ': controls too small for a thumb: ' + JSON.stringify(got));
    }
    if (!process.exitCode)
      console.log(name + ': ' + w + ' x ' + h + ' device pixels, centred, from a canvas of ' + got.canvasW + ' x ' +
                  got.canvasH + (c.touch ? ', the controls ' + (c.touch === 'portrait' ? 'below' : 'beside') + ' it' : ''));
    await page.close();
  }
});

// Touch play. On the picture and on the pad beside it a drag up or down
// steers one row for each cell height dragged, a tap turns the piece, a
// quick flick to the left slams; the buttons call a Tovlak, show the next
// page of the attract cycle and quit; at the name entry a text field takes
// the phone's own keyboard. Every touch becomes the keys' own keystrokes,
// handed to the page's key queue, so the game (and a recording of it)
// cannot tell a touch from a key. Nothing here runs while nobody touches:
// no timer, no animation frame, only event listeners.
'use strict';

window.TovlakTouch = (function () {
  // What the keys of the keyboard send: USB HID usage and the character.
  const keys = {
    up: { hid: 82, codepoint: 0 }, down: { hid: 81, codepoint: 0 }, left: { hid: 80, codepoint: 0 },
    space: { hid: 44, codepoint: 32 }, r: { hid: 21, codepoint: 114 }, escape: { hid: 41, codepoint: 0 },
    pageDown: { hid: 78, codepoint: 0 }, enter: { hid: 40, codepoint: 0 }, backspace: { hid: 42, codepoint: 0 },
  };

  // CSS pixels a finger moves before a touch is a drag or a flick rather
  // than a tap; a flick is a left move of at least flickCells cells (and
  // flickPixels) within flickMs, mostly across.
  const slopPixels = 10;
  const tapMs = 500;
  const flickMs = 400;
  const flickCells = 1.5;
  const flickPixels = 30;

  // options: press(key) takes the keystroke ({ hid, codepoint }) of a
  // gesture or a button, tap() a tap (the page decides what they mean
  // where it waits for something else); type(key) queues what the name
  // field took, and nameEnded() says that Enter ended it; cellHeight() is
  // a cell's height on the screen in CSS pixels; surfaces take gestures;
  // buttons pairs elements with their keys; field and form are the name's
  // text field and its form.
  function attach(options) {
    const gestures = new Map();

    function down(e) {
      if (e.pointerType === 'mouse') return;
      e.preventDefault();
      e.currentTarget.setPointerCapture(e.pointerId);
      gestures.set(e.pointerId, { x0: e.clientX, y0: e.clientY, t0: e.timeStamp, stepY: e.clientY, axis: null });
    }
    function move(e) {
      const g = gestures.get(e.pointerId);
      if (!g) return;
      const dx = e.clientX - g.x0, dy = e.clientY - g.y0;
      if (!g.axis && Math.hypot(dx, dy) >= slopPixels) g.axis = Math.abs(dy) >= Math.abs(dx) ? 'rows' : 'across';
      if (g.axis !== 'rows') return;
      const cell = options.cellHeight();
      while (e.clientY - g.stepY >= cell) {
        g.stepY += cell;
        options.press(keys.down);
      }
      while (g.stepY - e.clientY >= cell) {
        g.stepY -= cell;
        options.press(keys.up);
      }
    }
    function up(e) {
      const g = gestures.get(e.pointerId);
      if (!g) return;
      gestures.delete(e.pointerId);
      const dx = e.clientX - g.x0, dy = e.clientY - g.y0, ms = e.timeStamp - g.t0;
      if (!g.axis && ms <= tapMs) options.tap();
      else if (g.axis === 'across' && ms <= flickMs && -dx >= Math.max(flickPixels, flickCells * options.cellHeight()) &&
               Math.abs(dx) > 1.5 * Math.abs(dy))
        options.press(keys.left);
    }
    function cancel(e) { gestures.delete(e.pointerId); }

    for (const surface of options.surfaces) {
      surface.addEventListener('pointerdown', down);
      surface.addEventListener('pointermove', move);
      surface.addEventListener('pointerup', up);
      surface.addEventListener('pointercancel', cancel);
    }
    // A button acts when pressed, not when let go; it takes no focus.
    for (const [button, key] of options.buttons) {
      button.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        options.press(key);
      });
    }

    // The name field: what the phone's keyboard changes in it goes to the
    // game as typed keys (a character, or Backspace for one taken away;
    // a word the keyboard corrects is taken back and typed again), and
    // Enter ends the name.
    const field = options.field;
    let shown = [];
    field.addEventListener('input', () => {
      const now = Array.from(field.value);
      let same = 0;
      while (same < shown.length && same < now.length && shown[same] === now[same]) ++same;
      for (let i = shown.length; i > same; --i) options.type(keys.backspace);
      for (const c of now.slice(same)) options.type({ hid: 0, codepoint: c.codePointAt(0) });
      shown = now;
    });
    options.form.addEventListener('submit', (e) => {
      e.preventDefault();
      options.type(keys.enter);
      options.nameEnded();
    });

    return {
      keys,
      // A name entry starts: an empty field, focused so that the keyboard
      // opens (a tap on the field or the picture opens it where the
      // browser waits for one).
      startName() {
        field.value = '';
        shown = [];
        field.focus({ preventScroll: true });
      },
      focusName() { field.focus({ preventScroll: true }); },
      endName() { field.blur(); },
    };
  }

  return { attach, keys };
})();

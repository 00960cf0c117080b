// The page's side of the browser host: the layout, the canvas, key events
// and touch controls, sound, the score file in the browser's storage, the
// work screen of F10, recorded games from the address or dropped on the
// page, the recording of a game, offline play, playing for a board that
// serves the page, and loading the game itself. The game (tovlak.js,
// tovlak.wasm) calls in through the global TovlakPage; tovlak-scores.js,
// tovlak-touch.js and tovlak-board.js come first.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const scorePath = '/scores/TOVLAK.SCR';
  const recordPath = '/tmp/recorded.replay';
  const addressReplayPath = '/tmp/address.replay';
  // The largest recording the program takes, far more than any real game
  // records: the program's own figure, which the module gives once it is
  // instantiated (see preRun), before any replay is fetched.
  let maxRecordingBytes = null;
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  // A desynchronized canvas reaches the screen without the browser drawing
  // a frame of the whole page each time it changes, which without a GPU
  // takes most of the page's time.
  const screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });
  const message = document.getElementById('message');
  const work = document.getElementById('work');
  const ended = document.getElementById('ended');
  const panel = document.getElementById('touch');
  const pad = document.getElementById('pad');
  const nameForm = document.getElementById('naming');
  const nameField = document.getElementById('name');
  const replayLink = document.getElementById('replay-link');

  function say(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  // ---- Layout -------------------------------------------------------------

  // Without touch the stage is the page above the hint line. With touch
  // the touch controls come too: below the picture, which spans the width
  // at the top (portrait), or where that leaves them too little room, beside
  // the picture as large as it fits (landscape).
  const hint = document.getElementById('hint');
  const panelLeastHeight = 200, panelLeastWidth = 160;
  // Touch controls show where touch is the main pointer, or from the first
  // touch on.
  let touchMode = window.matchMedia ? matchMedia('(pointer: coarse)').matches : false;

  function place(element, box) {
    Object.assign(element.style, { left: box.x + 'px', top: box.y + 'px', width: box.w + 'px', height: box.h + 'px',
                                   right: 'auto', bottom: 'auto' });
  }

  function arrange() {
    document.body.classList.toggle('touch', touchMode);
    panel.hidden = !touchMode;
    const vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
    // The hint line takes the rows it wraps to.
    const room = Math.max(0, vh - Math.max(24, Math.ceil(hint.getBoundingClientRect().height)));
    const box = { x: 0, y: 0, w: vw, h: room };
    if (touchMode) {
      const fullWidth = Math.ceil(vw * 3 / 4);
      if (room - fullWidth >= panelLeastHeight) {
        box.h = fullWidth;
        place(panel, { x: 0, y: fullWidth, w: vw, h: room - fullWidth });
      } else {
        box.w = Math.max(0, Math.min(Math.floor(room * 4 / 3), vw - panelLeastWidth));
        place(panel, { x: box.w, y: 0, w: vw - box.w, h: room });
      }
    }
    place(stage, box);
  }

  function touched(e) {
    if (touchMode || e.pointerType === 'mouse') return;
    touchMode = true;
    layout();
    rouse();
  }
  window.addEventListener('pointerdown', touched, true);

  // ---- Screen ------------------------------------------------------------

  let graphics = false;
  // The stage in device pixels; the game scales its picture to the largest
  // 4:3 area of it and asks for the screen to be placed there.
  let output = { w: 0, h: 0, changed: true };
  // The picture's size and the whole factors the canvas enlarges it by.
  let picture = { w: 640, h: 350, kx: 1, ky: 1 };

  function layout() {
    arrange();
    const ratio = window.devicePixelRatio || 1;
    const w = Math.round(stage.clientWidth * ratio), h = Math.round(stage.clientHeight * ratio);
    if (w !== output.w || h !== output.h) output = { w, h, changed: true };
  }
  window.addEventListener('resize', () => { layout(); rouse(); });
  if (window.ResizeObserver) new ResizeObserver(() => { layout(); rouse(); }).observe(hint);

  // The output size when it changed since the last look, else null.
  function outputChange() {
    if (!output.changed) return null;
    output.changed = false;
    return output;
  }

  // The screen covers the area (x, y, w, h in device pixels). Its canvas
  // holds the picture of pw x ph pixels enlarged by whole factors kx and ky
  // (each pixel a block, as the game scales first); the browser brings it
  // the rest of the way to the area smoothly, at device pixels, so HiDPI
  // screens show it sharp.
  function placeScreen(x, y, w, h, pw, ph, kx, ky) {
    const ratio = window.devicePixelRatio || 1;
    screen.width = pw * kx;
    screen.height = ph * ky;
    picture = { w: pw, h: ph, kx, ky };
    screen.style.left = (x / ratio) + 'px';
    screen.style.top = (y / ratio) + 'px';
    screen.style.width = (w / ratio) + 'px';
    screen.style.height = (h / ratio) + 'px';
  }

  function showMode(mode) {
    // A new pass of the program: any name entry is over.
    endNaming();
    graphics = mode !== 0;
    if (graphics) {
      screenContext.fillStyle = '#000';
      screenContext.fillRect(0, 0, screen.width, screen.height);
      ended.hidden = true;
    }
    screen.style.visibility = graphics ? 'visible' : 'hidden';
  }

  // A picture stays up for at least a display frame, so the compositor
  // shows each one, even one the game keeps for less (a flash): the next
  // goes up no sooner than this (performance.now).
  const framePeriodMs = 17;
  let nextPresentAt = 0;

  // The box of columns [x, x + w) of rows [y, y + rows) of the canvas; rgba
  // holds the rows whole, RGBA bytes.
  function present(rgba, width, x, y, w, rows) {
    screenContext.putImageData(new ImageData(rgba, width, rows), 0, y, x, 0, w, rows);
    if (page.firstFrameAt === null) {
      page.firstFrameAt = performance.now();
      keepForOffline();
      board.start();
    }
    nextPresentAt = performance.now() + framePeriodMs;
  }

  // ---- Fullscreen ----------------------------------------------------------

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(() => say('The browser refused fullscreen.'));
  }
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    e.preventDefault();
    toggleFullscreen();
  });

  // ---- Keys -------------------------------------------------------------

  // KeyboardEvent.code to USB HID usage, the numbering the key tables use.
  const hidOf = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
    Comma: 54, Period: 55, Slash: 56, CapsLock: 57,
    PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76,
    End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82,
    NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87,
    NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100,
  };
  for (let i = 0; i < 26; ++i) hidOf['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) hidOf['Digit' + i] = 29 + i;
  hidOf.Digit0 = 39;
  for (let i = 1; i <= 12; ++i) hidOf['F' + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) hidOf['Numpad' + i] = 88 + i;

  const keyQueue = [];
  let workScreenDone = null;
  let endedDone = null;

  function onKeyDown(e) {
    unlockAudio();
    // The name field hands on what it takes itself.
    if (e.target === nameField) return;
    if (workScreenDone) {
      e.preventDefault();
      if (e.code === 'F10' || e.code === 'Escape') workScreenDone();
      return;
    }
    if (endedDone) {
      if (e.ctrlKey || e.metaKey || e.altKey || e.code === 'F12' || e.code === 'F5') return;
      e.preventDefault();
      endedDone();
      return;
    }
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    // The browser keeps its own keys: developer tools, reload, and the
    // shortcuts held with Ctrl or Cmd (apart from the break, Ctrl-C).
    if (e.code === 'F12' || e.code === 'F5' || e.metaKey) return;
    const brk = e.ctrlKey && (e.code === 'KeyC' || e.code === 'Pause');
    if (e.ctrlKey && !brk) return;
    e.preventDefault();
    const hid = hidOf[e.code] || 0;
    const chars = Array.from(e.key);
    const codepoint = chars.length === 1 ? chars[0].codePointAt(0) : 0;
    const modifiers = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.repeat ? 4 : 0) |
      (e.getModifierState && e.getModifierState('NumLock') ? 8 : 0) | (e.shiftKey ? 16 : 0);
    keyQueue.push({ hid, modifiers, codepoint });
    wakeOnKey();
  }
  window.addEventListener('keydown', onKeyDown);

  function takeKey() { return keyQueue.shift() || null; }

  // ---- Touch ----------------------------------------------------------------

  let naming = false;
  function queue(key) {
    unlockAudio();
    keyQueue.push({ hid: key.hid, modifiers: 0, codepoint: key.codepoint });
    wakeOnKey();
  }
  // A gesture or a button: the same as any key where the page waits for
  // one; at the name entry it opens the keyboard instead.
  function touchKey(key) {
    if (endedDone) endedDone();
    else if (naming) touch.focusName();
    else queue(key);
  }
  // A cell's height on the screen in CSS pixels: 19 of the picture's 350
  // rows, 11 of 200 on the two-colour adapter.
  function cellHeight() {
    const shown = parseFloat(screen.style.height) || stage.clientHeight;
    return shown * (picture.h === 200 ? 11 : 19) / picture.h;
  }
  const touch = TovlakTouch.attach({
    surfaces: [stage, pad],
    buttons: [[document.getElementById('tovlak-button'), TovlakTouch.keys.r],
              [document.getElementById('next-button'), TovlakTouch.keys.pageDown],
              [document.getElementById('quit-button'), TovlakTouch.keys.escape]],
    field: nameField,
    form: nameForm,
    press: touchKey,
    tap: () => touchKey(TovlakTouch.keys.space),
    type: queue,
    nameEnded: endNaming,
    cellHeight,
  });
  for (const surface of [stage, panel]) surface.addEventListener('contextmenu', (e) => e.preventDefault());

  // The game waits for a key it cannot go on without: the name entry,
  // where with touch the text field comes instead of the pad.
  function waitForKey(waiting) {
    page.waitingForKey = waiting;
    if (waiting && touchMode && !naming) {
      naming = true;
      nameForm.hidden = false;
      pad.hidden = true;
      touch.startName();
    }
  }
  function endNaming() {
    if (!naming) return;
    naming = false;
    nameForm.hidden = true;
    pad.hidden = false;
    touch.endName();
  }

  // ---- Game controllers ---------------------------------------------------

  // The standard layout's buttons in the order of the game's inputs: D-pad
  // up, down, left, right, A, B, X, Y, Back, Start, left and right shoulder.
  const padButtons = [12, 13, 14, 15, 0, 1, 2, 3, 8, 9, 4, 5];
  let pads = 0;
  window.addEventListener('gamepadconnected', () => { pads++; rouse(); });
  window.addEventListener('gamepaddisconnected', () => { pads = Math.max(0, pads - 1); rouse(); });
  function firstPad() {
    if (!pads || !navigator.getGamepads) return null;
    for (const p of navigator.getGamepads()) if (p && p.connected && p.mapping === 'standard') return p;
    return null;
  }
  function padState() {
    const p = firstPad();
    if (!p) return null;
    let inputs = 0;
    padButtons.forEach((b, i) => { if (p.buttons[b] && p.buttons[b].pressed) inputs |= 1 << i; });
    const y = p.axes.length > 1 ? p.axes[1] : 0;
    return { inputs, stick: Math.max(-32768, Math.min(32767, Math.round(y * 32767))) };
  }

  // ---- Focus --------------------------------------------------------------

  let focused = true;
  window.addEventListener('blur', () => { focused = false; suspendAudio(); rouse(); });
  window.addEventListener('focus', () => { focused = true; resumeAudio(); rouse(); });
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) suspendAudio();
    else resumeAudio();
    rouse();
  });
  function suspended() { return document.hidden || !focused; }

  // ---- Sound ----------------------------------------------------------------

  // Browsers keep sound off until the page is touched; the first key,
  // click or touch makes it and so plays as well as unlocks sound. (A
  // phone lets sound start when a touch ends, not when it begins.)
  let audio = null;
  let tone = null;
  function unlockAudio() {
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio = new Context({ latencyHint: 'interactive' });
    }
    if (audio.state === 'suspended' && !suspended()) audio.resume().catch(() => {});
  }
  for (const name of ['mousedown', 'touchstart', 'touchend', 'pointerup']) window.addEventListener(name, unlockAudio);
  function suspendAudio() { if (audio && audio.state === 'running') audio.suspend().catch(() => {}); }
  function resumeAudio() { if (audio && audio.state === 'suspended' && !suspended()) audio.resume().catch(() => {}); }

  function audioRate() { return audio ? audio.sampleRate : 0; }

  function playTone(hz, samples, loopStart, loopEnd) {
    stopTone(0.003);
    page.tones.push({ hz, at: performance.now() });
    const buffer = audio.createBuffer(1, samples.length, audio.sampleRate);
    buffer.copyToChannel(new Float32Array(samples), 0);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.loop = true;
    source.loopStart = loopStart;
    source.loopEnd = loopEnd;
    const gain = audio.createGain();
    source.connect(gain).connect(audio.destination);
    source.start();
    tone = { source, gain };
  }

  // Fades the tone out over the same few milliseconds the window takes.
  function stopTone(fadeSeconds) {
    if (!tone) return;
    const t = audio.currentTime;
    tone.gain.gain.setValueAtTime(1, t);
    tone.gain.gain.linearRampToValueAtTime(0, t + fadeSeconds);
    tone.source.stop(t + fadeSeconds + 0.01);
    tone = null;
    page.tones[page.tones.length - 1].ms = performance.now() - page.tones[page.tones.length - 1].at;
  }

  // ---- Waiting ---------------------------------------------------------------

  // The game's sleep: until performance.now() reaches deadline, or earlier
  // on a key (flag 1) or when something on the page changed that the game
  // looks at (its size, focus, a controller, a dropped replay). Timers count
  // whole milliseconds and ring a tenth or two late; with flag 2 the end
  // comes within half a millisecond after the moment, never before: the
  // timer is set for the nearest whole millisecond and, when it rings
  // before, the rest is waited out (where waiting out every fraction cost
  // a millisecond of the page's time at each of the game's waits).
  // Other sleeps may end late, but not early, which would only mean another.
  const timerLateness = 0.15;
  // The scheduler's delayed tasks are held back by nothing; timers set in
  // the turn of the fifth timer in a row are held back to at least 4 ms, so
  // where setTimeout is all there is, the game goes on in a turn of its own
  // after every fourth.
  const scheduler = window.scheduler && window.scheduler.postTask ? window.scheduler : null;
  const timersInARow = 4;
  let timerTurns = 0;
  let sleeper = null;
  function wakeOnKey() {
    if (sleeper && (sleeper.flags & 1)) {
      timerTurns = 0;
      sleeper.done();
    }
  }
  function rouse() {
    if (sleeper) {
      timerTurns = 0;
      sleeper.done();
    }
  }
  function sleepUntil(deadline, flags) {
    return new Promise((resolve) => {
      let cancel = null;
      let over = false;
      const me = {
        flags,
        done() {
          if (over) return;
          over = true;
          cancel();
          if (sleeper === me) sleeper = null;
          resolve();
        },
      };
      const exact = (flags & 2) !== 0;
      const end = () => {
        if (over) return;
        if (exact) while (performance.now() < deadline) { /* the last fraction of a millisecond */ }
        me.done();
      };
      const ring = () => {
        if (++timerTurns < timersInARow) {
          end();
        } else {
          timerTurns = 0;
          yieldNow().then(end);
        }
      };
      sleeper = me;
      const left = deadline - performance.now();
      const delay = Math.max(0, exact ? Math.round(left - timerLateness) : Math.ceil(left));
      if (scheduler) {
        // Not cancelled: a sleep woken early leaves its task to find it over,
        // cheaper than a controller for every sleep.
        scheduler.postTask(end, { delay });
        cancel = () => {};
      } else {
        const timer = setTimeout(ring, delay);
        cancel = () => clearTimeout(timer);
      }
    });
  }
  // A turn of the page's event loop without a timer's delay.
  const channel = new MessageChannel();
  const yielded = [];
  channel.port1.onmessage = () => { const r = yielded.shift(); if (r) r(); };
  function yieldNow() {
    return new Promise((resolve) => { yielded.push(resolve); channel.port2.postMessage(0); });
  }

  // ---- F10: the work screen ------------------------------------------------

  function workScreen() {
    stopTone(0.003);
    work.hidden = false;
    stage.hidden = true;
    document.title = 'Quarterly figures';
    return new Promise((resolve) => {
      workScreenDone = () => {
        workScreenDone = null;
        work.hidden = true;
        stage.hidden = false;
        document.title = 'TOVLAK';
        keyQueue.length = 0;
        resolve();
      };
    });
  }

  // ---- Scores in the browser's storage ---------------------------------------

  // The game reads and writes its score file in the page's files; the page
  // fills it from the browser's storage before the game starts and keeps
  // each save there (tovlak-scores.js), which re-reads the stored table
  // and puts this tab's new entry into it, so that another tab's entry
  // saved meanwhile stays. IndexedDB commits a save whole or not at all, so
  // a tab closed during it keeps the old table or the new one.
  let storage = true;
  let keptSignature = null;
  // The table as this tab last read it from storage or kept it there, the
  // one the game's save started from (null: none was stored).
  let keptTable = null;
  let saving = false;
  function scoreSignature() {
    try {
      const st = FS.stat(scorePath);
      return st.ino + ':' + st.mtime.getTime() + ':' + st.size;
    } catch (e) {
      return 'none';
    }
  }
  function scoreBytes() {
    try {
      return FS.readFile(scorePath);
    } catch (e) {
      return null;
    }
  }
  function scoresChanged() { return scoreSignature() !== keptSignature; }
  // The table kept is now this one, in the page's files as well.
  function tookTable(table) {
    const local = scoreBytes();
    if (table && !(local && local.length === table.length && local.every((b, i) => b === table[i])))
      FS.writeFile(scorePath, table);
    keptTable = table;
    keptSignature = scoreSignature();
  }
  function loadScores() {
    if (!window.indexedDB) {
      refuseStorage();
      return Promise.resolve();
    }
    return TovlakScores.read().then(tookTable, refuseStorage);
  }
  function keepScores() {
    const table = scoreBytes();
    const signature = scoreSignature();
    keptSignature = signature;
    if (!storage || !table || table.length !== TovlakScores.fileSize) return Promise.resolve();
    saving = true;
    return TovlakScores.save(table, keptTable).then((kept) => {
      // A table dropped on the page while this save was on its way is kept
      // on its own and stays in the page's files.
      if (scoreSignature() === signature) tookTable(kept);
      page.scoresKept++;
      if (scoreNews) scoreNews.postMessage('kept');
    }, refuseStorage).finally(() => { saving = false; });
  }
  function refuseStorage() {
    storage = false;
    say('The browser refused storage: scores last only while this page is open.');
  }
  // Another tab kept a table: this one reads it, unless its game has saved
  // something not yet kept, which its own save then puts in.
  const scoreNews = window.BroadcastChannel ? new BroadcastChannel('tovlak-scores') : null;
  if (scoreNews) scoreNews.onmessage = () => {
    if (!page.running || !storage || saving || scoresChanged()) return;
    TovlakScores.read().then((table) => {
      if (table && !saving && !scoresChanged()) tookTable(table);
    }).catch(() => {});
  };

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
  document.getElementById('scores').addEventListener('click', (e) => {
    e.preventDefault();
    const bytes = scoreBytes();
    if (bytes) download(bytes, 'TOVLAK.SCR');
    else say('There is no score file yet.');
  });

  // ---- The recording of a game ------------------------------------------------

  // With record=1 the program writes the next game to recordPath when it
  // ends; from then on the hint line offers it as a file.
  const recording = params.get('record') === '1';
  function lookAtFiles() {
    if (recording && replayLink.hidden && FS.analyzePath(recordPath).exists) {
      replayLink.hidden = false;
      page.recorded = true;
    }
    return scoresChanged();
  }
  document.getElementById('replay-download').addEventListener('click', (e) => {
    e.preventDefault();
    const at = new Date(), two = (n) => String(n).padStart(2, '0');
    download(FS.readFile(recordPath), 'tovlak-' + at.getFullYear() + two(at.getMonth() + 1) + two(at.getDate()) + '-' +
             two(at.getHours()) + two(at.getMinutes()) + two(at.getSeconds()) + '.replay');
  });

  // ---- Recorded games from the address or dropped on the page -----------------

  // Why the replay asked for does not play, said when the program ends in
  // place of "The replay has ended"; the first cause found is the one.
  let replayProblem = null;
  let replayName = null;
  function refuseReplay(text) {
    if (!replayProblem) replayProblem = text;
  }
  // The program could not play the file it was given.
  function replayRefused(why) {
    refuseReplay('The replay ' + replayName + ' cannot be played: ' + why + '.');
  }
  const megabytes = (n) => (n / (1024 * 1024)).toFixed(n < 1024 * 1024 ? 1 : 0) + ' MB';
  const tooLarge = () => 'it is larger than ' + megabytes(maxRecordingBytes) + ', more than any game records';

  // The progress of a long download, on the hint line while it lasts.
  const progressFrom = 256 * 1024;
  let progressShown = null;
  function progress(text) {
    progressShown = text;
    say(text);
  }
  function endProgress() {
    if (progressShown !== null && message.textContent === progressShown) say('');
    progressShown = null;
  }

  // Why a server refused a replay: a board's own words (its JSON error
  // answer, a daily game's recording kept back while the day is open, say),
  // else the status.
  async function refusalOf(response) {
    let said = '';
    try {
      const text = await response.text();
      const doc = text.length <= 16384 ? JSON.parse(text) : null;
      if (doc && typeof doc.error === 'string') said = doc.error.replace(/[^\x20-\x7e]/g, '?').slice(0, 160);
    } catch (err) {
      said = '';
    }
    said = said.replace(/[ .]+$/, '');
    return said ? 'the board says: ' + said : response.status + ' ' + response.statusText;
  }

  // The bytes at address, read no further than the size limit; a failure
  // says why in its message.
  async function fetchReplay(address) {
    let response;
    try {
      response = await fetch(address);
    } catch (err) {
      throw new Error('the browser could not fetch it (no network, or a server that does not let this page read it)');
    }
    if (!response.ok) throw new Error(await refusalOf(response));
    // A length given for the bytes as they come is checked before reading.
    const length = Number(response.headers.get('Content-Length')) || 0;
    if (!response.headers.get('Content-Encoding') && length > maxRecordingBytes) {
      response.body.cancel().catch(() => {});
      throw new Error(tooLarge());
    }
    const reader = response.body.getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > maxRecordingBytes) {
        reader.cancel().catch(() => {});
        throw new Error(tooLarge());
      }
      chunks.push(value);
      if (total >= progressFrom) progress('Loading the replay ' + address + ': ' + megabytes(total) + '...');
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    return bytes;
  }

  let pendingReplay = null;
  let breakWanted = false;
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (!file) return;
    if (maxRecordingBytes === null) say('The file ' + file.name + ' was not read: the game is still loading.');
    else if (file.size > maxRecordingBytes) say('The file ' + file.name + ' was not read: ' + tooLarge() + '.');
    else file.arrayBuffer().then((b) => takeFile(new Uint8Array(b), file.name));
  });

  function takeFile(bytes, name) {
    const head = new TextDecoder().decode(bytes.subarray(0, 13));
    if (head === 'tovlak-replay') {
      FS.writeFile('/tmp/dropped.replay', bytes);
      pendingReplay = '/tmp/dropped.replay';
      replayName = name;
      watchWho.textContent = whoseGame(name);
      replayProblem = null;
      breakWanted = true;
      rouse();
      if (endedDone) endedDone();
      say('');
    } else if (bytes.length === TovlakScores.fileSize) {
      // Taken as it is, not as a game's save into the stored table.
      FS.writeFile(scorePath, bytes);
      keptSignature = scoreSignature();
      keptTable = bytes;
      if (!storage) return;
      TovlakScores.replace(bytes).then(() => {
        page.scoresKept++;
        if (scoreNews) scoreNews.postMessage('kept');
        say('Scores taken: the table shows them from the next title page on.');
      }, refuseStorage);
    } else {
      say('Drop a score file (TOVLAK.SCR, 460 bytes) or a replay file on the page.');
    }
  }
  function takeReplay() {
    const path = pendingReplay;
    pendingReplay = null;
    breakWanted = false;
    return path;
  }

  // ---- Watching a replay ----------------------------------------------------------

  // While a replay plays the hint line holds its controls (the keys give
  // them too) and says whose game it is and where it stands: the board's
  // figures of an entry watched from the board, else the file's name.
  const watchBar = document.getElementById('watch');
  const watchWho = document.getElementById('watch-who');
  const watchWhere = document.getElementById('watch-where');
  const watchPause = document.getElementById('watch-pause');
  const watchLevel = document.getElementById('watch-level');
  const keysHint = document.getElementById('keys-hint');
  const watchCommands = [];
  // The keys that give the controls (program/watch_controls.cpp).
  const watchKey = { pause: 32, 1: 49, 2: 50, 4: 52, 8: 56, 0: 48 };
  function command(c) {
    watchCommands.push(c);
    rouse();
  }
  watchPause.addEventListener('click', () => command({ key: watchKey.pause }));
  const speedButtons = document.querySelectorAll('#watch-speeds button');
  for (const b of speedButtons) b.addEventListener('click', () => command({ key: watchKey[b.dataset.speed] }));
  watchLevel.addEventListener('change', () => command({ level: Number(watchLevel.value) }));

  // The entry of the board that serves the page whose recording is at
  // address, or null.
  function entryOf(address) {
    const url = new URL(address, location.href);
    const m = /\/api\/games\/([0-9A-Za-z_-]{1,64})\/replay$/.exec(url.pathname);
    return m && url.origin === location.origin ? { id: m[1], figures: url.pathname.replace(/\/replay$/, '') } : null;
  }

  function whoseGame(address) {
    const entry = entryOf(address);
    if (entry) return 'the game of entry ' + entry.id;
    const name = String(address).split(/[?#]/)[0].split('/').filter(Boolean).pop() || String(address);
    return 'the game of ' + name;
  }

  // An entry's figures, when the board gives them, name the player.
  async function askWhose(address) {
    const entry = entryOf(address);
    if (!entry) return;
    try {
      const response = await fetch(entry.figures, { cache: 'no-store' });
      const text = response.ok ? await response.text() : '';
      const line = text.length <= board.bound('entry_answer') && text ? board.entryLine(JSON.parse(text)) : null;
      if (line) watchWho.textContent = line;
    } catch (err) {
      // The name of the file stays.
    }
  }

  const clock = (ms) => {
    const s = Math.max(0, Math.floor(ms / 1000));
    const two = (n) => String(n).padStart(2, '0');
    return s >= 3600 ? Math.floor(s / 3600) + ':' + two(Math.floor(s / 60) % 60) + ':' + two(s % 60)
                     : Math.floor(s / 60) + ':' + two(s % 60);
  };

  // Where the watched game stands, from the program a few times a second.
  let watchShown = null;
  function watchState(level, lastLevel, gameMs, lengthMs, paused, speed, seekLevel, over) {
    const w = { level, lastLevel, gameMs, lengthMs, paused: paused !== 0, speed, seekLevel, over: over !== 0 };
    page.watch = w;
    // A look that changes nothing the line shows touches nothing.
    const shown = [w.over, w.seekLevel, w.level, w.lastLevel, Math.floor(w.gameMs / 1000), w.lengthMs, w.paused, w.speed,
                   document.activeElement === watchLevel].join();
    if (!watchBar.hidden && shown === watchShown) return;
    watchShown = shown;
    if (watchBar.hidden) {
      watchBar.hidden = false;
      keysHint.hidden = true;
    }
    let where = w.over ? 'game over' : w.seekLevel ? 'to level ' + w.seekLevel : 'level ' + Math.max(1, w.level);
    if (!w.over) {
      if (w.lastLevel) where += ' of ' + w.lastLevel;
      where += ', ' + clock(w.gameMs) + (w.lengthMs ? ' of ' + clock(w.lengthMs) : '');
      where += ', ' + (w.paused ? 'paused' : w.speed ? 'x' + w.speed : 'fastest');
    }
    if (watchWhere.textContent !== where) watchWhere.textContent = where;
    const pauseText = w.paused ? 'resume' : 'pause';
    if (watchPause.textContent !== pauseText) watchPause.textContent = pauseText;
    for (const b of speedButtons) {
      const pressed = String(Number(b.dataset.speed) === w.speed);
      if (b.getAttribute('aria-pressed') !== pressed) b.setAttribute('aria-pressed', pressed);
    }
    if (watchLevel.options.length !== w.lastLevel) {
      watchLevel.textContent = '';
      for (let i = 1; i <= w.lastLevel; ++i) watchLevel.add(new Option(String(i), String(i)));
    }
    const at = String(w.seekLevel || Math.max(1, w.level));
    if (document.activeElement !== watchLevel && watchLevel.value !== at) watchLevel.value = at;
  }

  function endWatch() {
    watchBar.hidden = true;
    keysHint.hidden = false;
    watchCommands.length = 0;
  }

  // ---- The end of the program -----------------------------------------------

  function programEnded(afterReplay) {
    endNaming();
    endWatch();
    board.between();
    const again = touchMode ? 'Tap to play' : 'Press a key or click to play';
    if (replayProblem) ended.textContent = replayProblem + ' ' + again + '.';
    else if (afterReplay) ended.textContent = 'The replay has ended. ' + again + '.';
    else ended.textContent = 'TOVLAK has ended. ' + again + ' again.';
    replayProblem = null;
    ended.hidden = false;
    page.ended = true;
    return new Promise((resolve) => {
      const done = () => {
        endedDone = null;
        ended.hidden = true;
        page.ended = false;
        keyQueue.length = 0;
        window.removeEventListener('click', done);
        resolve();
      };
      endedDone = done;
      window.addEventListener('click', done);
    });
  }

  // ---- The board ------------------------------------------------------------------

  // A board that serves the page is played for (tovlak-board.js), asked
  // for once the first picture is up (as the page offers itself for
  // offline play then); the games are played on the adapter of the
  // address.
  const board = TovlakBoard;
  board.attach({ span: document.getElementById('board'), name: document.getElementById('board-name'),
                 note: document.getElementById('board-note'),
                 daily: document.getElementById('board-daily'), fame: document.getElementById('board-fame') },
               params.get('adapter') || 'vga');

  // ---- Offline ------------------------------------------------------------------

  // After the first picture the service worker (tovlak-sw.js) keeps the
  // page's files for offline play. A new build it takes plays from the next
  // visit on, which the hint line says.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    const hadOne = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (hadOne) say('A new version of the page is ready: reload to play it.');
    });
    navigator.serviceWorker.register('tovlak-sw.js').catch(() => {});
  }

  // ---- Loading the game -------------------------------------------------------

  function argumentsFromAddress() {
    const args = ['--scores', scorePath];
    const adapter = params.get('adapter');
    if (adapter) args.push('--adapter', adapter);
    if (params.get('speed')) args.push('--speed', params.get('speed'));
    if (params.get('volume')) args.push('--volume', params.get('volume'));
    if (params.get('pause') === '0') args.push('--no-focus-pause');
    if (params.get('time') === 'virtual') args.push('--virtual-time');
    if (params.get('calendar')) args.push('--calendar', params.get('calendar'));
    if (recording) args.push('--record', recordPath);
    if (params.get('replay')) args.push('--replay', addressReplayPath);
    if (params.get('trace') === '1') args.push('--trace');
    return args;
  }

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  const page = {
    showMode, present, nextPresentAt: () => nextPresentAt, outputChange, placeScreen, takeKey, suspended, breakWanted: () => breakWanted,
    padState, padConnected: () => pads > 0, audioRate, playTone, stopTone, sleepUntil, yieldNow, workScreen, lookAtFiles, keepScores,
    takeReplay, replayRefused, programEnded, say, waitForKey, board, watchState,
    takeWatchCommand: () => watchCommands.shift() || null,
    watch: null,
    writeLine: (line) => console.log(line),
    firstFrameAt: null,
    charsRead: 0,
    tones: [],
    waitingForKey: false,
    gameMs: 0,
    scoresKept: 0,
    recorded: false,
    ended: false,
    // For tests: the picture as drawn, read off the canvas unscaled, files
    // of the game, the sound's state and whether touch controls show.
    frame: () => {
      const { w, h, kx, ky } = picture;
      const d = screenContext.getImageData(0, 0, screen.width, screen.height).data;
      const rgba = new Uint8Array(w * h * 4);
      for (let y = 0; y < h; ++y)
        for (let x = 0; x < w; ++x) {
          const from = (y * ky * screen.width + x * kx) * 4;
          rgba.set(d.subarray(from, from + 4), (y * w + x) * 4);
        }
      return { width: w, height: h, rgba: base64(rgba) };
    },
    readFile: (path) => base64(FS.readFile(path)),
    audioState: () => (audio ? audio.state : 'none'),
    touchMode: () => touchMode,
    running: false,
  };
  window.TovlakPage = page;

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run WebAssembly, which the game needs.');
    return;
  }

  function failed(what) {
    say('The game could not be loaded (' + what + '). Reload the page to try again.');
  }

  window.Module = {
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
    onAbort: (what) => failed(String(what)),
    // The .wasm is compiled while it downloads; a failed download says so.
    instantiateWasm(imports, done) {
      fetch('tovlak.wasm').then((response) => {
        if (!response.ok) throw new Error('tovlak.wasm: ' + response.status + ' ' + response.statusText);
        const wasm = response.headers.get('Content-Type') === 'application/wasm'
          ? WebAssembly.instantiateStreaming(response, imports)
          : response.arrayBuffer().then((b) => WebAssembly.instantiate(b, imports));
        return wasm;
      }).then((result) => done(result.instance, result.module))
        .catch((err) => failed(err.message || String(err)));
      return {};
    },
    // The module is instantiated by now, its runtime not yet started: the
    // program's limit of a recording is read before the replay of the
    // address is fetched.
    preRun: [() => {
      maxRecordingBytes = Module._tovlak_max_recording_bytes();
      FS.mkdir('/scores');
      addRunDependency('scores');
      loadScores().finally(() => removeRunDependency('scores'));
      const replay = params.get('replay');
      if (replay) {
        replayName = replay;
        watchWho.textContent = whoseGame(replay);
        askWhose(replay);
        addRunDependency('replay');
        fetchReplay(replay).then((bytes) => FS.writeFile(addressReplayPath, bytes))
          .catch((err) => refuseReplay('The replay ' + replay + ' was not loaded: ' + err.message + '.'))
          .finally(() => {
            endProgress();
            removeRunDependency('replay');
          });
      }
    }],
    onRuntimeInitialized() {
      page.running = true;
      callMain(argumentsFromAddress());
    },
  };

  const script = document.createElement('script');
  script.src = 'tovlak.js';
  script.onerror = () => failed('tovlak.js');
  document.body.appendChild(script);
  layout();
})();

// The page's side of the browser host: the canvas, key events, sound, the
// score file in the browser's storage, the work screen of F10, files
// dropped on the page, and loading the game itself. The game (tovlak.js,
// tovlak.wasm) calls in through the global TovlakPage.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const scorePath = '/scores/TOVLAK.SCR';
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  // A desynchronized canvas reaches the screen without the browser drawing
  // a frame of the whole page each time it changes, which without a GPU
  // takes most of the page's time.
  const screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });
  const message = document.getElementById('message');
  const work = document.getElementById('work');
  const ended = document.getElementById('ended');

  function say(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  // ---- Screen ------------------------------------------------------------

  let graphics = false;
  // The stage in device pixels; the game scales its picture to the largest
  // 4:3 area of it and asks for the screen to be placed there.
  let output = { w: 0, h: 0, changed: true };
  // The picture's size and the whole factors the canvas enlarges it by.
  let picture = { w: 640, h: 350, kx: 1, ky: 1 };

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.round(stage.clientWidth * ratio), h = Math.round(stage.clientHeight * ratio);
    if (w !== output.w || h !== output.h) output = { w, h, changed: true };
  }
  window.addEventListener('resize', () => { layout(); rouse(); });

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

  // Rows [y, y + rows) of the canvas, RGBA bytes.
  function present(rgba, width, y, rows) {
    screenContext.putImageData(new ImageData(rgba, width, rows), 0, y);
    if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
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

  // Browsers keep sound off until the page is touched; the first key or
  // click makes it and so plays as well as unlocks sound.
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
  window.addEventListener('mousedown', unlockAudio);
  window.addEventListener('touchstart', unlockAudio);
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
  // whole milliseconds and ring a few tenths late; with flag 2 the end is
  // exact: the timer is set a little early and the rest is waited out.
  // Other sleeps may end late, but not early, which would only mean another.
  const timerLateness = 0.5;
  // A timer set in the turn of the fifth timer in a row is held back to at
  // least 4 ms; after every fourth the game goes on in a turn of its own.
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
      let timer = 0;
      let over = false;
      const me = {
        flags,
        done() {
          if (over) return;
          over = true;
          clearTimeout(timer);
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
      timer = setTimeout(ring, Math.max(0, exact ? Math.floor(left - timerLateness) : Math.ceil(left)));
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

  let storage = true;
  let keptSignature = null;
  function scoreSignature() {
    try {
      const st = FS.stat(scorePath);
      return st.ino + ':' + st.mtime.getTime() + ':' + st.size;
    } catch (e) {
      return 'none';
    }
  }
  function scoresChanged() { return scoreSignature() !== keptSignature; }
  // IndexedDB commits a save whole or not at all, so a tab closed during
  // it keeps the old table or the new one.
  function keepScores() {
    keptSignature = scoreSignature();
    if (!storage) return Promise.resolve();
    return new Promise((resolve) => FS.syncfs(false, (err) => {
      if (err) refuseStorage();
      else page.scoresKept++;
      resolve();
    }));
  }
  function refuseStorage() {
    storage = false;
    say('The browser refused storage: scores last only while this page is open.');
  }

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
    try {
      download(FS.readFile(scorePath), 'TOVLAK.SCR');
    } catch (err) {
      say('There is no score file yet.');
    }
  });

  // ---- Files dropped on the page ---------------------------------------------

  let pendingReplay = null;
  let breakWanted = false;
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (file) file.arrayBuffer().then((b) => takeFile(new Uint8Array(b)));
  });

  function takeFile(bytes) {
    const head = new TextDecoder().decode(bytes.subarray(0, 13));
    if (head === 'tovlak-replay') {
      FS.writeFile('/tmp/dropped.replay', bytes);
      pendingReplay = '/tmp/dropped.replay';
      breakWanted = true;
      rouse();
      if (endedDone) endedDone();
      say('');
    } else if (bytes.length === 460) {
      FS.writeFile(scorePath, bytes);
      keepScores().then(() => say('Scores taken: the table shows them from the next title page on.'));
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

  // ---- The end of the program -----------------------------------------------

  function programEnded(afterReplay) {
    ended.textContent = afterReplay
      ? 'The replay has ended. Press a key or click to play.'
      : 'TOVLAK has ended. Press a key or click to play again.';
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
    if (params.get('record') === '1') args.push('--record', '/tmp/recorded.replay');
    if (params.get('replay')) args.push('--replay', '/tmp/address.replay');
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
    padState, padConnected: () => pads > 0, audioRate, playTone, stopTone, sleepUntil, yieldNow, workScreen, scoresChanged, keepScores,
    takeReplay, programEnded, say,
    writeLine: (line) => console.log(line),
    firstFrameAt: null,
    charsRead: 0,
    tones: [],
    waitingForKey: false,
    gameMs: 0,
    scoresKept: 0,
    ended: false,
    // For tests: the picture as drawn, read off the canvas unscaled, and
    // files of the game.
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
    preRun: [() => {
      FS.mkdir('/scores');
      // Without IndexedDB the folder is only in memory.
      let mounted = false;
      try {
        if (window.indexedDB) {
          FS.mount(IDBFS, {}, '/scores');
          mounted = true;
        }
      } catch (err) { /* refused below */ }
      if (!mounted) {
        refuseStorage();
      } else {
        addRunDependency('scores');
        FS.syncfs(true, (err) => {
          if (err) refuseStorage();
          keptSignature = scoreSignature();
          removeRunDependency('scores');
        });
      }
      const replay = params.get('replay');
      if (replay) {
        addRunDependency('replay');
        fetch(replay).then((r) => {
          if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
          return r.arrayBuffer();
        }).then((b) => FS.writeFile('/tmp/address.replay', new Uint8Array(b)))
          .catch((err) => say('The replay ' + replay + ' could not be fetched (' + (err.message || err) + ').'))
          .finally(() => removeRunDependency('replay'));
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

// The page's half of the browser platform (driver/web_main.cpp,
// platform/xdpy_web.cpp): the start and the end, turns of the page, the
// canvas and its scale, keys, pointer and the bar of buttons, the status
// line. Module.quon holds what a reader of the page (or a test) may look
// at: frames shown and when, the scenes by their titles, in the scene
// check each scene's frames and hash.
Module.quon = { frames: 0, firstFrame: null, times: [], scenes: [], check: [], checkDone: false,
                exited: null, started: false, ready: false, ends: 0, refused: [] };
const quonQuery = new URLSearchParams(location.search);
// The scene check (?check): the nine scenes from seed 1, every frame
// hashed; ?scenes runs them the same way unhashed, to time them.
Module.quonCheck = quonQuery.has('check') || quonQuery.has('scenes');
Module.quonHashing = quonQuery.has('check');
// ?autostart: no cover, the demo runs at once (silent until a gesture).
const quonAutostart = quonQuery.has('autostart') || Module.quonCheck;
const QUON_START_LINE = 'click, tap or press a key to start';

function quonById(id) { return document.getElementById(id); }

Module.quonSay = function (text) {
  const line = quonById('line');
  if (line) line.textContent = text;
};
// A refused value of the address: its line stays until another says more.
Module.quonRefuse = function (text) {
  Module.quon.refused.push(text);
  Module.quonSay(Module.quon.refused.join(' \u00b7 '));
};

Module.print = function (text) { console.log(text); };
Module.printErr = function (text) { console.warn(text); };
Module.onAbort = function (what) {
  if (typeof WebAssembly !== 'object') return;   // the page has said why already
  Module.quonSay('The demo stopped on an error: ' + what);
};

// The wasm from a static server, with its progress on the loading line (the
// single file carries it inside, and its own loading is the page's). It
// compiles as it arrives, as emscripten's own loader does.
if (document.currentScript && document.currentScript.src && typeof WebAssembly === 'object') {
  const wasmUrl = new URL('quondemo.wasm', document.currentScript.src).href;
  Module.instantiateWasm = function (imports, receive) {
    fetch(wasmUrl, { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error(wasmUrl + ': ' + response.status);
      const total = Number(response.headers.get('Content-Length')) || 0;
      const reader = response.body.getReader();
      let loaded = 0;
      const say = function () {
        const kb = function (n) { return Math.round(n / 1024); };
        Module.quonSay('Loading the demo\u2026 ' + kb(loaded) + (total ? ' of ' + kb(total) : '') + ' KB');
      };
      say();
      const counted = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (part) {
            if (part.done) { controller.close(); return; }
            loaded += part.value.byteLength;
            say();
            controller.enqueue(part.value);
          });
        },
      });
      const wasm = new Response(counted, { headers: { 'Content-Type': 'application/wasm' } });
      return WebAssembly.instantiateStreaming ? WebAssembly.instantiateStreaming(wasm, imports)
                                              : wasm.arrayBuffer().then(function (b) { return WebAssembly.instantiate(b, imports); });
    }).then(function (result) { receive(result.instance); }, function (error) {
      Module.quonSay('The demo could not load (' + error + '): reload the page to try again.');
    });
    return {};
  };
}
Module.onRuntimeInitialized = function () { Module.quonSay(Module.quon.refused.join(' \u00b7 ')); };

// One turn of the page: a message to ourselves, which timers' clamping does not slow.
(function () {
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = function () { const resume = waiting.shift(); if (resume) resume(); };
  Module.quonTurn = function (resume) { waiting.push(resume); channel.port2.postMessage(0); };
})();

// The page's clock calls the demo's step (driver/web_main.cpp), once a
// frame, and waits between steps as each answer says: a sleep, then room
// for a block in the worklet (at most the stall limit), or a paint first.
// Steps that ask for no wait (an unpaced scene, a fade) run back to back
// for a few milliseconds, then the page takes its turn. Held (after the
// start-up, until the start) the steps stand where they are.
const QUON_TURN_MS = 4;
const QUON_STALL_MS = 1000;
const quonSteps = { held: false, parked: null };
Module.quonStartSteps = function () {
  function run() {
    if (quonSteps.held) { quonSteps.parked = run; return; }
    const start = performance.now();
    for (;;) {
      const wait = Module._quon_step();
      if (wait < 0) {
        Module.quon.status = Module._quon_finish();
        quonEnded();
        return;
      }
      const sleep = Math.floor(wait / 4), sound = (wait & 2) !== 0, paint = (wait & 1) !== 0;
      if (sleep > 0 || sound) {
        const then = sound ? function () { Module.quonAudioRoom(4, QUON_STALL_MS).then(run); } : run;
        setTimeout(then, sleep / 1000);
        return;
      }
      if (paint) { requestAnimationFrame(function () { setTimeout(run, 0); }); return; }
      if (performance.now() - start >= QUON_TURN_MS) { Module.quonTurn(run); return; }
    }
  }
  run();
};

// The start-up is done: without a start yet, the steps wait for it.
Module.quonStartedUp = function () {
  Module.quon.ready = true;
  if (!Module.quon.started) quonSteps.held = true;
};

function quonRelease() {
  quonSteps.held = false;
  const parked = quonSteps.parked;
  quonSteps.parked = null;
  if (parked) parked();
}

// The cover over the frame: before the start, the demo's name and how to
// start it; after the end, how to start it again. Its gesture starts the
// sound and is taken for nothing else.
function quonCover(title, go) {
  const cover = quonById('cover');
  if (!cover) return;
  cover.querySelector('h1').textContent = title;
  quonById('go').textContent = go;
  cover.hidden = false;
}

function quonStart() {
  const quon = Module.quon;
  quonById('cover').hidden = true;
  const again = quon.exited;
  quon.exited = false;
  quon.started = true;
  Module.quonAudioResume();
  if (again) {
    Module._quon_restart();
    Module.quonStartSteps();
  } else {
    quonRelease();
  }
  Module.quonAudioFollow();
}

function quonEnded() {
  const quon = Module.quon;
  quon.exited = true;
  quon.ends += 1;
  quon.scenes.push({ title: '', at: performance.now(), frame: quon.frames });   // no scene, until a start again
  Module.quonKeys.length = 0;   // pressed during the fade: the run they were for is over
  if (Module.quonCheck) {
    if (Module.quonAudioClose) Module.quonAudioClose();
    Module.quonSay('The scene check is over.');
    return;
  }
  if (Module.quonAudioSuspend) Module.quonAudioSuspend();
  quonHideBar();
  quonCover('The demo has stopped', 'click, tap or press a key to start it again');
}

function quonCoverUp() { const cover = quonById('cover'); return cover && !cover.hidden; }

// The canvas at the largest whole scale (in device pixels) that fits the
// stage, or the screen in fullscreen; a stage smaller than the frame shows
// it whole, scaled down.
Module.quonScale = 1;
function quonFit() {
  const stage = quonById('stage');
  const canvas = Module.canvas;
  if (!stage || !canvas) return;
  const ratio = window.devicePixelRatio || 1;
  const room = Math.min(stage.clientWidth / canvas.width, stage.clientHeight / canvas.height) * ratio;
  const scale = room >= 1 ? Math.floor(room) : Math.max(room, 0.05);
  Module.quonScale = Math.max(1, Math.floor(scale));
  canvas.style.width = (canvas.width * scale / ratio) + 'px';
  canvas.style.height = (canvas.height * scale / ratio) + 'px';
}
Module.quonCanvasScale = function () { return Module.quonScale; };
// Browsers grant it only inside a click, tap or key handler; elsewhere the
// request is refused quietly.
Module.quonSetFullscreen = function (on) {
  const demo = quonById('demo');
  if (!on && document.fullscreenElement) document.exitFullscreen().catch(function () {});
  if (on && !document.fullscreenElement && demo && demo.requestFullscreen) demo.requestFullscreen().catch(function () {});
};
function quonToggleFullscreen() { Module.quonSetFullscreen(!document.fullscreenElement); }

Module.quonCanvasOpen = function () {
  const canvas = Module.canvas;
  if (!canvas || !canvas.getContext) return 0;
  Module.quonContext = canvas.getContext('2d', { willReadFrequently: Module.quonCheck });
  if (!Module.quonContext) return 0;
  addEventListener('resize', quonFit);
  document.addEventListener('fullscreenchange', quonFit);
  if (typeof ResizeObserver === 'function') new ResizeObserver(quonFit).observe(quonById('stage'));
  quonFit();
  return 1;
};

// The frame-hash test's hash (64-bit FNV-1a steps over the 0x00RRGGBB
// words, from that test's starting value), in two 32-bit halves, over what
// the canvas holds.
function quonHashCanvas(scene, width, height) {
  const data = Module.quonContext.getImageData(0, 0, width, height).data;
  let hi = scene.hi, lo = scene.lo;
  for (let i = 0; i < data.length; i += 4) {
    lo = (lo ^ ((data[i] << 16) | (data[i + 1] << 8) | data[i + 2])) >>> 0;
    const low = lo * 0x1B3;   // times 2^40 + 0x1B3, modulo 2^64
    hi = (hi * 0x1B3 + Math.floor(low / 4294967296) + ((lo << 8) >>> 0)) >>> 0;
    lo = low >>> 0;
  }
  scene.hi = hi;
  scene.lo = lo;
  scene.frames += 1;
}

// The last frames' times, for a reader who measures the pace.
const QUON_TIMES_KEPT = 20000;

Module.quonCanvasDraw = function (rgba, width, height) {
  Module.quonContext.putImageData(new ImageData(rgba, width, height), 0, 0);
  const quon = Module.quon;
  const now = performance.now();
  quon.frames += 1;
  if (quon.firstFrame === null) quon.firstFrame = now;
  if (quon.times.length >= QUON_TIMES_KEPT) quon.times.splice(0, QUON_TIMES_KEPT / 2);
  quon.times.push(now);
  if (quon.title) {
    const title = quon.title();
    const last = quon.scenes[quon.scenes.length - 1];
    if (!last || last.title !== title) quon.scenes.push({ title: title, at: now, frame: quon.frames });
  }
  if (quon.menuOpen) quonById('bar').classList.toggle('menu', quon.menuOpen());
  const scene = Module.quonScene;
  if (scene) {
    if (Module.quonHashing) quonHashCanvas(scene, width, height);
    else scene.frames += 1;
  }
};

Module.quonCheckScene = function (name) {
  const scene = Module.quonScene;
  if (scene) {
    const hex = function (v) { return ('00000000' + v.toString(16)).slice(-8); };
    Module.quon.check.push({ name: scene.name, frames: scene.frames, hash: hex(scene.hi) + hex(scene.lo),
                             ms: performance.now() - scene.start });
  }
  Module.quonScene = name === null ? null
                                   : { name: name, frames: 0, hi: 0x14650fb0, lo: 0x739d0383, start: performance.now() };
  if (name === null) Module.quon.checkDone = true;
};

// A screenshot's name carries the visit's start, so that the names of one
// visit do not repeat those of the last (the program counts from 1 again).
const quonVisit = (function () {
  const d = new Date();
  const two = function (n) { return ('0' + n).slice(-2); };
  return '' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
         two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
})();

Module.quonDownloadCanvas = function (name) {
  const canvas = Module.canvas;
  if (!canvas || !canvas.toBlob) return 0;
  const file = name.replace(/^quon-/, 'quon-' + quonVisit + '-');
  canvas.toBlob(function (blob) {
    if (!blob) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = file;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }, 'image/png');
  return 1;
};

// Keys as the program's own key codes (platform/xkbd.h): a key that types
// one character is that character, Escape 27, Enter 13, the arrows up and
// down 0x100 and 0x101. F11 stays the browser's own fullscreen; keys with
// Ctrl, Alt or Meta stay the browser's too. While the cover is up a key
// starts the demo and is nothing else.
Module.quonKeys = [];
Module.quonTakeKey = function () { return Module.quonKeys.length ? Module.quonKeys.shift() : 0; };
const QUON_NAMED_KEYS = { Escape: 27, Enter: 13, ArrowUp: 0x100, ArrowDown: 0x101 };
const QUON_NOT_A_START = /^(Shift|Control|Alt|AltGraph|Meta|CapsLock|NumLock|OS|Fn|F\d+|Unidentified)$/;
document.addEventListener('keydown', function (event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  if (quonCoverUp() && Module.quon.ready !== null) {
    if (QUON_NOT_A_START.test(event.key)) return;
    event.preventDefault();
    quonStart();
    return;
  }
  let code = QUON_NAMED_KEYS[event.key] || 0;
  if (!code && event.key.length === 1 && event.key.charCodeAt(0) < 256) code = event.key.charCodeAt(0);
  if (!code) return;
  Module.quonKeys.push(code);
  event.preventDefault();
});

// The pointer in frame pixels (outside the frame over the black border),
// with X's button order: left, middle, right. The bar and the cover are
// the page's: the pointer over them is not the demo's.
Module.quonPointer = { seen: false, x: 0, y: 0, buttons: 0 };
function quonPageOwns(event) { return event.target && event.target.closest && event.target.closest('#bar, #cover'); }
function quonPointerEvent(event) {
  if (quonPageOwns(event)) return;
  const canvas = Module.canvas;
  const box = canvas.getBoundingClientRect();
  const p = Module.quonPointer;
  p.seen = true;
  p.x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  p.y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  p.buttons = (event.buttons & 1) | ((event.buttons & 4) >> 1) | ((event.buttons & 2) << 1);
}
['pointermove', 'pointerdown', 'pointerup'].forEach(function (type) {
  addEventListener(type, quonPointerEvent);
});

// The bar: shown while the pointer moves or after a tap, hidden a few
// seconds later (not while the scene menu is open, whose keys it has).
const QUON_BAR_MS = 3000;
let quonBarTimer = 0;
function quonHideBar() {
  clearTimeout(quonBarTimer);
  const bar = quonById('bar');
  if (bar) bar.classList.remove('shown');
}
function quonShowBar() {
  const bar = quonById('bar');
  if (!bar || quonCoverUp() || Module.quonCheck) return;
  bar.classList.add('shown');
  clearTimeout(quonBarTimer);
  quonBarTimer = setTimeout(function again() {
    if (bar.classList.contains('menu')) { quonBarTimer = setTimeout(again, QUON_BAR_MS); return; }
    bar.classList.remove('shown');
  }, QUON_BAR_MS);
}

// A double click or a double tap: fullscreen on or off. Touch gives its
// own pair of taps (not every browser makes a dblclick of them).
const QUON_DOUBLE_TAP_MS = 350;
let quonLastTap = null;
let quonLastPointer = 'mouse';

function quonStageEvents() {
  const stage = quonById('stage');
  const cover = quonById('cover');
  // The start (or the start again) at the end of the click or tap: there a
  // touch screen lets the page start its sound.
  cover.addEventListener('pointerup', function (event) {
    if (event.button > 0 || Module.quon.ready === null) return;
    event.preventDefault();
    quonStart();
  });
  stage.addEventListener('pointerdown', function (event) {
    quonLastPointer = event.pointerType;
    if (!quonPageOwns(event)) quonShowBar();
  });
  stage.addEventListener('pointermove', function (event) {
    if (event.pointerType === 'mouse' && (event.movementX || event.movementY)) quonShowBar();
  });
  stage.addEventListener('pointerup', function (event) {
    if (event.pointerType !== 'touch' || quonPageOwns(event)) return;
    const now = performance.now();
    const last = quonLastTap;
    quonLastTap = { at: now, x: event.clientX, y: event.clientY };
    if (last && now - last.at < QUON_DOUBLE_TAP_MS && Math.abs(event.clientX - last.x) < 40 &&
        Math.abs(event.clientY - last.y) < 40) {
      quonLastTap = null;
      quonToggleFullscreen();
    }
  });
  stage.addEventListener('dblclick', function (event) {
    if (quonLastPointer !== 'touch' && !quonPageOwns(event)) quonToggleFullscreen();
  });
  const bar = quonById('bar');
  bar.addEventListener('click', function (event) {
    const button = event.target.closest('button');
    if (!button) return;
    button.blur();   // space and Return stay the demo's keys, not the button's
    if (button.dataset.key) Module.quonKeys.push(Number(button.dataset.key));
    else if (button.id === 'full') quonToggleFullscreen();
    else if (button.id === 'sound' && Module.quonAudioMute) Module.quonAudioMute(!Module.quon.muted);
    quonShowBar();
  });
}

if (quonById('stage')) {
  quonStageEvents();
  if (typeof WebAssembly !== 'object') {
    Module.quon.ready = null;   // nothing to start
  } else if (quonAutostart) {
    Module.quon.started = true;
    quonById('cover').hidden = true;
  } else {
    quonCover('quondemo', QUON_START_LINE);
  }
}

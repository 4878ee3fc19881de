// The page's half of the browser platform (platform/web.h, web_clock.cpp,
// xdpy_web.cpp): turns of the page, the canvas and its scale, keys and
// pointer, the status line. Module.quon holds what a reader of the page
// (or a test) may look at: frames shown, the time of the first one, and
// in the scene check each scene's frames and hash.
Module.quon = { frames: 0, firstFrame: null, check: [], checkDone: false, exited: null };
// The scene check (?check): the nine scenes from seed 1, every frame
// hashed; ?scenes runs them the same way unhashed, to time them.
Module.quonCheck = /[?&](check|scenes)\b/.test(location.search);
Module.quonHashing = /[?&]check\b/.test(location.search);

Module.quonSay = function (text) {
  const line = document.getElementById('line');
  if (line) line.textContent = text;
};

Module.print = function (text) { console.log(text); };
Module.printErr = function (text) { console.warn(text); };
Module.quonEnded = function () {
  Module.quon.exited = true;
  if (Module.quonAudioClose) Module.quonAudioClose();
  Module.quonSay(Module.quonCheck ? 'The scene check is over.'
                                  : 'The demo has stopped (Escape). Reload the page to start it again.');
};
Module.onAbort = function (what) {
  if (typeof WebAssembly !== 'object') return;   // the page has said why already
  Module.quonSay('The demo stopped on an error: ' + what);
};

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
// for a few milliseconds, then the page takes its turn.
const QUON_TURN_MS = 4;
const QUON_STALL_MS = 1000;
Module.quonStartSteps = function () {
  function run() {
    const start = performance.now();
    for (;;) {
      const wait = Module._quon_step();
      if (wait < 0) {
        Module.quon.status = Module._quon_finish();
        Module.quonEnded();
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

// The canvas at the largest whole scale (in device pixels) that fits the
// page, or the screen in fullscreen.
Module.quonScale = 1;
function quonFit() {
  const stage = document.getElementById('stage');
  const canvas = Module.canvas;
  if (!stage || !canvas) return;
  const ratio = window.devicePixelRatio || 1;
  const room = Math.min(stage.clientWidth / canvas.width, stage.clientHeight / canvas.height) * ratio;
  Module.quonScale = Math.max(1, Math.floor(room));
  canvas.style.width = (canvas.width * Module.quonScale / ratio) + 'px';
  canvas.style.height = (canvas.height * Module.quonScale / ratio) + 'px';
}
Module.quonCanvasScale = function () { return Module.quonScale; };
// Browsers grant it only inside a click or key handler; elsewhere the
// request is refused quietly.
Module.quonSetFullscreen = function (on) {
  const stage = document.getElementById('stage');
  if (!on && document.fullscreenElement) document.exitFullscreen().catch(function () {});
  if (on && !document.fullscreenElement && stage && stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
};

Module.quonCanvasOpen = function () {
  const canvas = Module.canvas;
  if (!canvas || !canvas.getContext) return 0;
  Module.quonContext = canvas.getContext('2d', { willReadFrequently: Module.quonCheck });
  if (!Module.quonContext) return 0;
  addEventListener('resize', quonFit);
  document.addEventListener('fullscreenchange', quonFit);
  document.getElementById('stage').addEventListener('dblclick', function () {
    Module.quonSetFullscreen(!document.fullscreenElement);
  });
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

Module.quonCanvasDraw = function (rgba, width, height) {
  Module.quonContext.putImageData(new ImageData(rgba, width, height), 0, 0);
  const quon = Module.quon;
  quon.frames += 1;
  if (quon.firstFrame === null) quon.firstFrame = performance.now();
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

Module.quonDownloadCanvas = function (name) {
  const canvas = Module.canvas;
  if (!canvas || !canvas.toBlob) return 0;
  canvas.toBlob(function (blob) {
    if (!blob) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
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
// Ctrl, Alt or Meta stay the browser's too.
Module.quonKeys = [];
Module.quonTakeKey = function () { return Module.quonKeys.length ? Module.quonKeys.shift() : 0; };
const QUON_NAMED_KEYS = { Escape: 27, Enter: 13, ArrowUp: 0x100, ArrowDown: 0x101 };
document.addEventListener('keydown', function (event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  let code = QUON_NAMED_KEYS[event.key] || 0;
  if (!code && event.key.length === 1 && event.key.charCodeAt(0) < 256) code = event.key.charCodeAt(0);
  if (!code) return;
  Module.quonKeys.push(code);
  event.preventDefault();
});

// The pointer in frame pixels (outside the frame over the black border),
// with X's button order: left, middle, right.
Module.quonPointer = { seen: false, x: 0, y: 0, buttons: 0 };
function quonPointerEvent(event) {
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

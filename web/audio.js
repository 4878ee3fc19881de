// The page's half of the Web Audio output (audio/websnd.cpp): the audio
// context at 44100 Hz, the worklet (worklet.js) and the count of blocks it
// holds. Browsers keep a page's audio suspended until its first click or
// key; until then the page says so and the demo runs silently.
const QUON_CLICK_LINE = 'click or press a key for sound';

Module.quonAudioOpen = function () {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context || typeof AudioWorkletNode === 'undefined') {
    Module.quonSay('This browser has no Web Audio: the demo plays without sound.');
    return 0;
  }
  let context;
  try {
    context = new Context({ sampleRate: 44100 });
  } catch (error) {
    Module.quonSay('This browser has no Web Audio at 44100 Hz: the demo plays without sound.');
    return 0;
  }
  const audio = Module.quonAudio = { context: context, node: null, sent: 0, played: 0, blocks: [], waiting: null };
  Module.quon.audio = audio;
  const follow = function () {
    const line = document.getElementById('line');
    if (context.state === 'running') {
      if (line && line.textContent === QUON_CLICK_LINE) Module.quonSay('');
    } else if (context.state === 'suspended' && line && !line.textContent) {
      Module.quonSay(QUON_CLICK_LINE);
    }
  };
  context.onstatechange = follow;
  const resume = function () { if (context.state === 'suspended') context.resume(); };
  addEventListener('pointerdown', resume, true);
  addEventListener('keydown', resume, true);
  const source = '(' + quonWorklet.toString() + ')();';
  // A page opened from disk has no origin, and Chromium loads no blob: module
  // for it; a data: address loads from anywhere.
  const url = 'data:text/javascript,' + encodeURIComponent(source);
  context.audioWorklet.addModule(url).then(function () {
    audio.node = new AudioWorkletNode(context, 'quon-blocks', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
      processorOptions: { hashing: /[?&]hash-sound\b/.test(location.search) },
    });
    audio.node.port.onmessage = function (event) {
      const m = event.data;
      if (m.played) {
        audio.played += m.played;
        const waiting = audio.waiting;
        if (waiting && audio.sent - audio.played < waiting.limit) {
          audio.waiting = null;
          waiting.resolve();
        }
      }
      if (m.hash !== undefined) audio.blocks.push([m.index, m.hash]);
    };
    audio.node.connect(context.destination);
  }).catch(function (error) {
    Module.quonSay('The sound could not start (' + error + '): the demo plays without it.');
  });
  follow();
  return 1;
};

// 0: none, or closed; 1: not playing yet (suspended, or the worklet
// loading); 2: playing.
Module.quonAudioState = function () {
  const audio = Module.quonAudio;
  if (!audio || audio.context.state === 'closed') return 0;
  return audio.node && audio.context.state === 'running' ? 2 : 1;
};

// A promise of room: true as soon as the worklet holds fewer than `limit`
// blocks (its messages, not a timer, say so: a hidden tab's timers are
// slowed, its audio is not), false after `ms`.
Module.quonAudioRoom = function (limit, ms) {
  const audio = Module.quonAudio;
  if (!audio || !audio.node || audio.context.state !== 'running' || audio.sent - audio.played < limit)
    return Promise.resolve(1);
  if (ms <= 0) return Promise.resolve(0);
  return new Promise(function (resolve) {
    const timer = setTimeout(function () { audio.waiting = null; resolve(0); }, ms);
    audio.waiting = { limit: limit, resolve: function () { clearTimeout(timer); resolve(1); } };
  });
};

Module.quonAudioHasRoom = function (limit) {
  const audio = Module.quonAudio;
  return audio.sent - audio.played < limit;
};

Module.quonAudioSend = function (samples, index) {
  const audio = Module.quonAudio;
  audio.node.port.postMessage({ samples: samples, index: index }, [samples.buffer]);
  audio.sent += 1;
};

Module.quonAudioClose = function () {
  const audio = Module.quonAudio;
  if (audio && audio.context.state !== 'closed') audio.context.close();
};

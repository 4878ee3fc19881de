// The page's half of the Web Audio output (audio/websnd.cpp): the audio
// context at 44100 Hz, the worklet (worklet.js) and the count of blocks it
// holds. Browsers keep a page's audio suspended until a click, tap or key:
// the page's start is one; until a gesture (?autostart) the page says so
// and the demo runs silently, at a sound card's pace all the same.
const QUON_SOUND_LINE = 'click, tap or press a key for sound';

Module.quonAudioOpen = function () {
  const Context = window.AudioContext || window.webkitAudioContext;
  const without = function (line) {
    Module.quonSay(line);
    const button = document.getElementById('sound');
    if (button) button.disabled = true;
    return 0;
  };
  if (!Context || typeof AudioWorkletNode === 'undefined')
    return without('This browser has no Web Audio: the demo plays without sound.');
  let context;
  try {
    context = new Context({ sampleRate: 44100 });
  } catch (error) {
    return without('This browser has no Web Audio at 44100 Hz: the demo plays without sound.');
  }
  const audio = Module.quonAudio = { context: context, node: null, gain: context.createGain(), sent: 0, played: 0,
                                     blocks: [], waiting: null };
  Module.quon.audio = audio;
  audio.gain.connect(context.destination);
  context.onstatechange = Module.quonAudioFollow;
  // Every gesture a browser lets start the sound: a touch screen's at the
  // end of the tap.
  ['pointerdown', 'pointerup', 'touchend', 'click', 'keydown'].forEach(function (type) {
    addEventListener(type, Module.quonAudioResume, true);
  });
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
    audio.node.connect(audio.gain);
  }).catch(function (error) {
    Module.quonSay('The sound could not start (' + error + '): the demo plays without it.');
  });
  Module.quonAudioFollow();
  return 1;
};

// The line that asks for a gesture, while the demo runs without its sound.
Module.quonAudioFollow = function () {
  const audio = Module.quonAudio;
  const line = document.getElementById('line');
  if (!audio || !line) return;
  const quiet = audio.context.state !== 'running' && audio.context.state !== 'closed';
  if (!quiet || !Module.quon.started || Module.quon.exited) {
    if (line.textContent === QUON_SOUND_LINE) Module.quonSay('');
  } else if (!line.textContent) {
    Module.quonSay(QUON_SOUND_LINE);
  }
};

// Inside a gesture's handler: the sound starts (while the demo runs).
Module.quonAudioResume = function () {
  const audio = Module.quonAudio;
  if (!audio || Module.quon.exited || !Module.quon.started) return;
  const state = audio.context.state;
  if (state === 'suspended' || state === 'interrupted') audio.context.resume().catch(function () {});
};

// Sound off keeps the blocks going (the demo keeps its time), unheard.
Module.quon.muted = false;
Module.quonAudioMute = function (on) {
  Module.quon.muted = on;
  const audio = Module.quonAudio;
  if (audio) audio.gain.gain.value = on ? 0 : 1;
  const button = document.getElementById('sound');
  if (button) button.textContent = on ? 'sound on' : 'sound off';
};

// 0: none, or closed; 1: not playing (suspended, interrupted, or the
// worklet loading); 2: playing.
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

// The end of a run: the context rests until the start again.
Module.quonAudioSuspend = function () {
  const audio = Module.quonAudio;
  if (audio && audio.context.state === 'running') audio.context.suspend().catch(function () {});
};

Module.quonAudioClose = function () {
  const audio = Module.quonAudio;
  if (audio && audio.context.state !== 'closed') audio.context.close();
};

// WEBSND: the Web Audio output of the sound device, in the browser build.
//
// An AudioWorklet at 44100 Hz, mono, fed with the device's blocks through
// its message port; the worklet plays them from a queue and says when it
// has played one, so the demo waits while it holds about four blocks (at
// most the stall limit), and the browser's audio clock paces the demo as a
// sound card does. Browsers keep audio suspended until the page's first
// click or key: until then every block is dropped at once, as for a stalled
// device, and the page says "click or press a key for sound". What is
// played, and when, is the XSND module's; this is only the final write.
#pragma once

#include <cstdint>

struct WebSound;

// False outside the browser build.
bool websnd_built_in();

// Starts the page's audio for `block` samples a write. Null when the
// browser has no Web Audio (the page says so) or outside the browser build.
WebSound* websnd_open(int32_t block);

// Hands `count` samples to the worklet, waiting for room at most `wait_ms`
// (the page runs meanwhile). Returns the samples taken: none while the
// audio is suspended or the worklet has no room in time.
int32_t websnd_write(WebSound* sound, const int16_t* samples, int32_t count, int32_t wait_ms);

void websnd_close(WebSound** sound);

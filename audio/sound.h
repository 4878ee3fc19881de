// SOUND: raw waveforms for the instruments, written into Samples that
// already have the wanted length (no generator changes a length).
//
// Sine from a one-period tone table, whole periods of a square wave,
// sample-and-hold noise from libc's rand(), and linear fade envelopes. All
// at SAMPLE_RATE with positions in 17.15 fixed point (one second is
// 0x56220000). Layering and levels are the callers' business.
#pragma once

#include <cstdint>

#include "audio/sample.h"
#include "base/diag.h"

extern Diagnostics sound_diagnostics;   // "SOUND Error."

// One period of a sine of amplitude 32767 over 44100 elements; built by the
// first sound_sine and kept for the life of the program.
extern Sample* sound_tone_table;

void sound_sine(Sample* sample, int32_t frequency);     // 0 <= frequency <= 21436
void sound_square(Sample* sample, int32_t frequency);   // frequency >= 1, count <= 65535
void sound_noise(Sample* sample, int32_t rate);         // rate >= 0 new values per second
void sound_fade_out(Sample* sample);                    // full level down to silence

// Not used by the demo itself.
void sound_fade_in(Sample* sample);
void sound_fade_in_step(Sample* sample);    // gain 0 up to 32768 by a carry accumulator
void sound_fade_out_step(Sample* sample);   // gain 32768 down to 0 likewise
void sound_smooth(const Sample* source, Sample* destination);   // 1-2-1 filter, ends kept

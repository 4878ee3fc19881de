// MUSIC: turns a bank of instrument Samples into an endless, slowly
// changing loop.
//
// The mix is a four-second loop the sound device plays over and over. A
// pattern builder lays hits of one randomly chosen instrument into a
// loop-long pattern (evenly spaced, then shifted by a random sixteenth of
// the loop) and music_blend folds it into the mix with a weight. The mix is
// changed in place while it is queued, so a change is heard from the current
// play position on. When to lay patterns is the caller's choice.
#pragma once

#include <cstdint>

#include "audio/sample.h"
#include "base/diag.h"
#include "base/list.h"
#include "base/random.h"

constexpr uint32_t MUSIC_SEED = 0x40292016u;
constexpr int32_t MUSIC_LOOP_LENGTH = 4 * SAMPLE_RATE;   // 176400

struct Music {
    int64_t step;          // counts music_tick once a pattern exists; never wraps in a run
    int32_t period;        // steps between pattern changes, for the caller
    Sample* mix;           // the loop, owned
    List* instruments;     // Samples, owned with the list, in the order added
    Sample* pattern;       // scratch of the mix's length, owned; null until the first pattern
};

extern Diagnostics music_diagnostics;   // "MUSIC ERROR"

// The generator every Music shares, made by the first music_new.
extern Random* music_random;

Music* music_new();
void music_free(Music** music);
void music_add_instrument(Music* music, Sample* instrument);   // the Music owns it now
void music_tick(Music* music);
void music_blend(Music* music, int32_t weight);   // mix = (mix * (w - 1) + pattern) / w
void music_pattern_hit(Music* music);
void music_pattern_hit_fade(Music* music);
void music_pattern_spaced(Music* music);
void music_pattern_beat(Music* music);
void music_pattern_beat_fade(Music* music);

// MUSIC PROGRAM: the demo's own music, synthesised rather than stored.
//
// demo_make_music builds the 120 instruments at start-up and creates
// `music`; the two steps run once per frame, right after demo_present:
// demo_music_tick keeps the sound device fed with the loop, demo_music_vary
// lays a new rhythm pattern into it every `period` frames.
#pragma once

#include <cstdint>

#include "driver/frame_road.h"

// C1 .. B8 in hertz; every lookup takes the index modulo NOTE_COUNT.
constexpr int32_t NOTE_COUNT = 96;
extern const int32_t NOTE_TABLE[NOTE_COUNT];

void demo_make_music();
// The block written this frame (none while the music is paused).
SoundBlock demo_music_tick();
void demo_music_vary();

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

struct Music;
struct Random;

// Frames between two rhythm patterns of the demo's music.
constexpr int32_t DEMO_MUSIC_PERIOD = 100;
// The seed of the driver's own generator, whose draws pick the patterns.
constexpr uint32_t DEMO_RANDOM_SEED = 0x6789ABCDu;

void demo_make_music();
// The block written this frame (none while the music is paused).
SoundBlock demo_music_tick();
void demo_music_vary();
// The rule demo_music_vary applies to the demo's music and generator: when
// the step is a multiple of the period, one of five patterns by the next
// draw (hit, hit with fade, spaced, beat with fade, beat three times as
// often), blended in.
void demo_music_vary_rule(Music* music, Random* random);

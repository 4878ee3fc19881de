// LOGOFLY: a short word in a line font with its letters bouncing on a sine
// wave that runs through the word.
//
// Only the first half of the sine turn is used, so letters rise above the
// baseline and fall back to it. The 1024-step variant, the comparison and
// the clone of the wave parameters are left out: nothing here needs them.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"
#include "vector/lfont.h"

constexpr int32_t LOGOFLY_MAX_LETTERS = 40;

struct LogoFly {
    int32_t x;              // pen of the first letter
    int32_t y;              // baseline the letters are lifted from
    int32_t phase;          // sine index of the first letter, 0 .. 511
    int32_t speed;          // phase advance per logofly_step
    int32_t letter_step;    // phase difference between neighbouring letters
    int32_t amplitude;      // lift in pixels at the top of the wave
    const char* text;       // not owned; at most 40 letters are drawn
    uint32_t colour;
    LineFont* font;         // not owned
    Image* target;          // not owned; must be set, letters go to the font's target
    int32_t size_x;         // 256 x 256 x 256, kept though nothing reads it
    int32_t size_y;
    int32_t size_z;
};

extern Diagnostics logofly_diagnostics;   // "LOGOFLY error"

LogoFly* logofly_new();            // at (0, 0), then logofly_reset
void logofly_free(LogoFly** fly);
void logofly_reset(LogoFly* fly);  // draws the wave from random()
void logofly_step(LogoFly* fly);
void logofly_draw(LogoFly* fly);

// SINELINE: wavy curves made of a row of points whose coordinates are sums
// of three sine terms, each with its own amplitude, starting phase, phase
// step from point to point and phase speed from frame to frame.
//
// Angles are 1024ths of a turn; sines come from SINE_TABLE. Only the filled
// height profile is drawn here (the landscapes of the element scene); the
// polyline, mirrored, circle and ellipse drawings are left out.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"

// x, y and z of one quantity; z is carried but never used.
struct SineTriple {
    int32_t x;
    int32_t y;
    int32_t z;
};

struct SineLine {
    SineTriple position;     // y: vertical offset of the filled profile
    SineTriple size;         // width, height (and depth) of the area; 256 each when new
    SineTriple phase1, phase2, phase3;   // angles of the three terms at point 0, 0 .. 1023
    SineTriple speed1, speed2, speed3;   // phase change per sineline_advance
    SineTriple step1, step2, step3;      // phase change from one point to the next
    SineTriple amplitude1, amplitude2, amplitude3;
    uint32_t colour;         // 0x00RRGGBB; red when new
    int32_t count;           // number of points
    int32_t* points;         // 2 * count values, owned: point k at 2k (x), 2k + 1 (y)
};

extern Diagnostics sineline_diagnostics;   // "SINELINE error"

SineLine* sineline_new();
void sineline_set_points(SineLine* curve, int32_t n);
void sineline_randomize(SineLine* curve);
void sineline_advance(SineLine* curve);
void sineline_compute(SineLine* curve);
// The y values as a height profile, point k at column k * w, filled down to
// position y + height - 1; the x values are ignored.
void sineline_draw_filled(const SineLine* curve, Image* image, int32_t w);
void sineline_free(SineLine** curve);

// FILL: a progressive flood fill. Each step runs one generation of a
// breadth-first wave over one 4-connected colour region, so a caller can
// show the region filling up frame by frame. The two dithered steps leave
// about half of the wave front waiting each generation (the fraying) and
// change the paint colour per generation: along RAINBOW_TABLE, or one
// channel at a time.
//
// Also here: the seed search that finds the next unfilled pixel, and the
// colour cycling of a finished rainbow picture through an index image.
// Left out: the plain, recording, pattern and spreading steps and the line
// steppers, which nothing here calls.
#pragma once

#include <cstdint>

#include "base/array.h"
#include "base/diag.h"
#include "image/img.h"

// One element of the fronts (element size 8).
struct FillPoint {
    int32_t x;
    int32_t y;
};

struct FloodFill {
    int32_t clip_left;        // neighbours are accepted in [left, right) x [top, bottom)
    int32_t clip_top;
    int32_t unused_2;
    int32_t clip_right;
    int32_t clip_bottom;
    int32_t unused_5;
    uint32_t target_colour;   // only pixels of exactly this colour belong to the region
    uint32_t fill_colour;     // painted by the next generation
    int32_t colour_step;      // 0x010101 in a new state
    Image* canvas;            // not owned
    Image* pattern;           // not owned; no step here reads it
    int32_t pattern_x;
    int32_t pattern_y;
    char mode;                // 'f' after fill_start; the dithered steps want 'a'
    Array* front;             // points of this generation, owned
    Array* next_front;        // points collected for the next one, owned
    int32_t generation;       // generations since fill_new; fill_start keeps it
};

extern Diagnostics fill_diagnostics;   // "FILL error"

FloodFill* fill_new();
void fill_start(FloodFill* fill, int32_t x, int32_t y, uint32_t colour);
// One generation; returns the points waiting for the next one (0: done).
int32_t fill_step_rainbow(FloodFill* fill);
int32_t fill_step_drift(FloodFill* fill);
void fill_free(FloodFill** fill);

// Walks the image in row order from (x, y), wrapping from the last pixel to
// (0, 0), until a pixel of the colour; on success stores it in *found_x,
// *found_y and returns true. The start must lie inside the image.
bool fill_find_seed(const Image* image, uint32_t colour, int32_t x, int32_t y, int32_t* found_x,
                    int32_t* found_y);

// A copy of the image holding, per pixel, the highest index of its colour in
// RAINBOW_TABLE (0 for colours not in the table); null when the image is
// unusable or memory runs out.
Image* fill_rainbow_index(const Image* image);
// Moves every index by shift around the rainbow and paints the image with
// the colours of the new indices. Both images must have the same size.
void fill_cycle_colours(Image* index, Image* image, int32_t shift);

// RASTER: colour bars in the manner of old video hardware.
//
// A list of colours is laid over the rows of an image, one colour per row,
// starting at a list position that moves every frame, so the colours roll
// up or down. The blended and smoothed draws, copies, comparisons and the
// file save and load are left out: nothing here needs them.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"

// The position is 16.16 over count entries and must fit 32 bits.
constexpr int32_t RASTER_MAX_COUNT = 32767;

struct Raster {
    int32_t position;   // 16.16 list index of the top row's colour, 0 .. count * 65536
    int32_t speed;      // 16.16 change per raster_advance
    int32_t count;
    uint32_t* colours;  // owned, count words 0x00RRGGBB
    Image* image;       // not owned; kept for the owner, draws take their image
};

extern Diagnostics raster_diagnostics;   // "RASTER error"

Raster* raster_new();   // 256 black colours, speed from rand()
void raster_free(Raster** raster);
void raster_set_count(Raster* raster, int32_t count);   // 1 .. RASTER_MAX_COUNT, all black
void raster_clear(Raster* raster);                      // every colour black
void raster_advance(Raster* raster);
void raster_draw_rows(const Raster* raster, Image* image);
void raster_draw_columns(const Raster* raster, Image* image);

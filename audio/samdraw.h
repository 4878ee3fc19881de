// SAMDRAW: a Sample drawn into an Image as an oscilloscope picture.
//
// One vertical bar per image column, from the middle row down for positive
// elements and up for negative ones, full scale (+-32767) reaching the
// edge; a marker line at the source's play position; bars at the loudest
// and quietest elements of the whole Sample. No allocation while drawing.
// Zoom, colour ramps and stereo are left out.
#pragma once

#include <cstdint>

#include "audio/sam.h"
#include "base/diag.h"
#include "image/img.h"

struct SamDraw {
    SampleFile* source;       // not owned: its Sample and play position are drawn
    Image* image;             // not owned: the drawing target
    uint32_t background;      // 0x808080 at creation
    uint32_t wave_colour;     // 0xFFFFFF at creation
    uint32_t marker_colour;   // 0 at creation
    int32_t first;            // inclusive index range shown, 0 .. 0 at creation
    int32_t last;
};

extern Diagnostics samdraw_diagnostics;   // "SAMDRAW error."

// Exits the program with status -1 when memory runs out.
SamDraw* samdraw_new();
void samdraw_free(SamDraw** draw);
// Fills the image with the background, clamps the range into the Sample
// (written back, first and last swapped when reversed) and draws it.
void samdraw_wave(SamDraw* draw);
// Full-height line at column width * position / count.
void samdraw_marker(SamDraw* draw);
// Clamps the range, then bars at the columns of the whole Sample's largest
// and smallest elements.
void samdraw_peaks(SamDraw* draw);

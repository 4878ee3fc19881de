// BALL3D: a shaded sphere drawn without polygons or a depth buffer.
//
// The front half of the sphere is walked in 512 x 512 steps of latitude and
// longitude from the sine table; each step plots one pixel whose colour is
// the base colour brightened or darkened by the dot product of the surface
// direction with the light vector. Every call writes 262144 points whatever
// the radius. Perspective, depth tests and the z / extent words are left
// out: they are carried in the record but nothing draws with them.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"

struct Ball3D {
    int32_t x;          // centre in image pixels
    int32_t y;
    int32_t z;          // set, not used for drawing
    int32_t width;      // extent of the space, 256 each; not used for drawing
    int32_t height;
    int32_t depth;
    int32_t radius;
    uint32_t colour;    // base colour: the colour of an unlit point
    int32_t seed;       // a random draw made at creation; not used
    Image* image;       // not owned; must be set before drawing
    int32_t spare;      // not used
    int32_t light_x;    // light vector
    int32_t light_y;
    int32_t light_z;
};

extern Diagnostics ball3d_diagnostics;   // "BALL3D error"

// Position, depth and radius from random() mod 256, colour and seed full
// random() draws; no image and a zero light vector.
Ball3D* ball3d_new();
// Draws into ball->image. With the diagnostics switch on, a last light value
// outside 0 .. 255 prints "min=%d max=%d" over the call's light values.
void ball3d_draw(Ball3D* ball);
void ball3d_free(Ball3D** ball);

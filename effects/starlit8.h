// STARLIT8: still, twinkling stars and the glows that give them rays.
//
// Each star has a fixed position and a brightness that swings between its
// bounds like a triangle wave. Stars are plotted as grey pixels; the glows
// then smear every bright pixel of the image (stars or not) into a fading
// cross or diagonal cross.
#pragma once

#include <cstdint>

#include "audio/sample.h"
#include "base/diag.h"
#include "image/img.h"

struct StarField {
    int32_t unused[6];
    Image* image;         // where the stars are drawn; not owned
    int32_t count;        // stars, 256 in a new field
    Sample* positions;    // 2 * count: x, y of each star in 16.16
    Sample* brightness;   // 16.16, 0 ... 0xFF0000
    Sample* upper;        // 0xFF0000 for every star
    Sample* lower;        // 0 for every star
    Sample* speed;        // signed change of brightness per step, 16.16
};

extern Diagnostics starlit8_diagnostics;   // "STARLIT8 error"

StarField* starlit8_new();
void starlit8_set_count(StarField* field, int32_t count);
void starlit8_set_twinkle(StarField* field, int32_t factor);
void starlit8_step(StarField* field);
void starlit8_draw(StarField* field);
void starlit8_free(StarField** field);

// Glows over the whole of the given image: a cross (plus) or a diagonal
// cross (x) of reach 3, 7 or 15.
void starlit8_glow_plus3(Image* image);
void starlit8_glow_plus7(Image* image);
void starlit8_glow_plus15(Image* image);
void starlit8_glow_x3(Image* image);
void starlit8_glow_x7(Image* image);
void starlit8_glow_x15(Image* image);

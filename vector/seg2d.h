// SEG2D: a line segment between two owned points.
//
// The segment is drawn in the colour of its first endpoint. Intersection
// and bounding-box tests and the other drawing targets are left out:
// nothing here needs them.
#pragma once

#include "base/diag.h"
#include "image/img.h"
#include "vector/vec2d.h"

struct Seg2D {
    Vec2D* a;   // owned
    Vec2D* b;   // owned
};

extern Diagnostics seg2d_diagnostics;   // "SEG2D error"

Seg2D* seg2d_new();                     // (0, 0) to (1, 1), both white
void seg2d_free(Seg2D** segment);
Seg2D* seg2d_clone(const Seg2D* segment);
void seg2d_copy(const Seg2D* source, Seg2D* destination);
void seg2d_scale(Seg2D* segment, const Vec2D* factors);
void seg2d_rotate(Seg2D* segment, int32_t angle);
void seg2d_translate(Seg2D* segment, const Vec2D* offset);
void seg2d_draw(const Seg2D* segment, Image* image);

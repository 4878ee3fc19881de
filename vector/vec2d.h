// VEC2D: an integer point that carries a colour.
//
// Points are the endpoints of segments (SEG2D) and the pen, scale and
// position vectors of objects and line fonts. Rotation turns about the
// origin through the shared sine table. Sorting comparators and plotting
// are left out: nothing here needs them.
#pragma once

#include <cstdint>

#include "base/diag.h"

struct Vec2D {
    int32_t x;
    int32_t y;          // downwards in images
    uint32_t colour;    // 0x00RRGGBB of a segment starting here; 0xFFFFFF when new
};

extern Diagnostics vec2d_diagnostics;   // "VEC2D error"

Vec2D* vec2d_new();                     // (0, 0), white
void vec2d_free(Vec2D** point);
void vec2d_copy(const Vec2D* source, Vec2D* destination);   // x, y and colour
void vec2d_add(const Vec2D* offset, Vec2D* point);
void vec2d_sub(const Vec2D* offset, Vec2D* point);
void vec2d_mul(Vec2D* point, const Vec2D* factors);         // per axis
void vec2d_rotate(Vec2D* point, int32_t angle);             // 1024ths of a turn
// x * x + y * y, formed in 64 bits so far points compare correctly; -1 for null.
// Only (INT32_MIN, INT32_MIN) goes past INT64_MAX and saturates there.
int64_t vec2d_length2(const Vec2D* point);
bool vec2d_equal(const Vec2D* a, const Vec2D* b);           // same x and y

// VEC2D: an integer point that carries a colour.
//
// Points are the endpoints of segments (SEG2D) and the pen, scale and
// position vectors of objects and line fonts. Rotation turns about the
// origin through the shared sine table. Sorting comparators and plotting
// are left out: nothing here needs them.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "effects/sine.h"

struct Vec2D {
    int32_t x;
    int32_t y;          // downwards in images
    uint32_t colour;    // 0x00RRGGBB of a segment starting here; 0xFFFFFF when new
};

extern Diagnostics vec2d_diagnostics;   // "VEC2D error"

Vec2D* vec2d_new();                     // (0, 0), white
void vec2d_free(Vec2D** point);
inline void vec2d_copy(const Vec2D* source, Vec2D* destination);   // x, y and colour
void vec2d_add(const Vec2D* offset, Vec2D* point);
void vec2d_sub(const Vec2D* offset, Vec2D* point);
void vec2d_mul(Vec2D* point, const Vec2D* factors);         // per axis
void vec2d_rotate(Vec2D* point, int32_t angle);             // 1024ths of a turn
// x * x + y * y, formed in 64 bits so far points compare correctly; -1 for null.
// Only (INT32_MIN, INT32_MIN) goes past INT64_MAX and saturates there.
int64_t vec2d_length2(const Vec2D* point);
bool vec2d_equal(const Vec2D* a, const Vec2D* b);           // same x and y

// The arithmetic of vec2d_add, vec2d_mul and vec2d_rotate on points that
// are there, inline for the loops that transform thousands of them a frame.
// Coordinates may be anything; the products and sums wrap in 32 bits.
inline int32_t vec2d_wrap_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t vec2d_wrap_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t vec2d_wrap_mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline void vec2d_add_to(const Vec2D& offset, Vec2D& point)
{
    point.x = vec2d_wrap_add(point.x, offset.x);
    point.y = vec2d_wrap_add(point.y, offset.y);
}
inline void vec2d_mul_by(Vec2D& point, const Vec2D& factors)
{
    point.x = vec2d_wrap_mul(point.x, factors.x);
    point.y = vec2d_wrap_mul(point.y, factors.y);
}
inline void vec2d_turn(Vec2D& point, int32_t angle)
{
    if (angle == 0) return;   // skipped: every real turn shrinks a little
    const int32_t sn = SINE_TABLE[angle & SINE_MASK];
    const int32_t cs = SINE_TABLE[vec2d_wrap_add(angle, 256) & SINE_MASK];
    const int32_t x = point.x;
    const int32_t y = point.y;
    point.x = vec2d_wrap_sub(vec2d_wrap_mul(x, cs), vec2d_wrap_mul(y, sn)) >> 15;
    point.y = vec2d_wrap_add(vec2d_wrap_mul(y, cs), vec2d_wrap_mul(x, sn)) >> 15;
}

inline void vec2d_copy(const Vec2D* source, Vec2D* destination)
{
    if (!source || !destination) return diag_report(vec2d_diagnostics);
    *destination = *source;
}

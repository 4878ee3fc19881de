/*
 * Integer point arithmetic that the segment and object code is built on. The operations change the
 * point they are given in place, and a missing argument is reported and leaves the other one
 * untouched. Sums and products go through the wrap helpers, while squared lengths are formed in 64
 * bits so that far points still compare in the right order.
 */
#include "vector/vec2d.h"

#include <cstdlib>

#include "effects/sine.h"

Diagnostics vec2d_diagnostics = {"VEC2D error", false};

// Coordinates come from outside text and may be anything; the products and
// sums wrap in 32 bits rather than overflow.
static int32_t wrap_add(int32_t a, int32_t b)
{
    // Unsigned arithmetic is defined to wrap where signed overflow is undefined: INT32_MAX plus 1
    // comes out as INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
static int32_t wrap_sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
static int32_t wrap_mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

Vec2D* vec2d_new()
{
    Vec2D* point = static_cast<Vec2D*>(std::calloc(1, sizeof(Vec2D)));
    if (!point) {
        diag_report(vec2d_diagnostics);
        return nullptr;
    }
    point->colour = 0xFFFFFF;
    return point;
}

void vec2d_free(Vec2D** point)
{
    if (!point) return;
    std::free(*point);
    *point = nullptr;
}

void vec2d_copy(const Vec2D* source, Vec2D* destination)
{
    if (!source || !destination) return diag_report(vec2d_diagnostics);
    *destination = *source;
}

void vec2d_add(const Vec2D* offset, Vec2D* point)
{
    if (!offset || !point) return diag_report(vec2d_diagnostics);
    point->x = wrap_add(point->x, offset->x);
    point->y = wrap_add(point->y, offset->y);
}

void vec2d_sub(const Vec2D* offset, Vec2D* point)
{
    if (!offset || !point) return diag_report(vec2d_diagnostics);
    point->x = wrap_sub(point->x, offset->x);
    point->y = wrap_sub(point->y, offset->y);
}

// Factors are whole numbers: (5, -3) times (2, -1) gives (10, 3), a negative factor mirrors and 0
// flattens the axis.
void vec2d_mul(Vec2D* point, const Vec2D* factors)
{
    if (!point || !factors) return diag_report(vec2d_diagnostics);
    point->x = wrap_mul(point->x, factors->x);
    point->y = wrap_mul(point->y, factors->y);
}

void vec2d_rotate(Vec2D* point, int32_t angle)
{
    if (!point) return diag_report(vec2d_diagnostics);
    if (angle == 0) return;   // skipped: every real turn shrinks a little
    // The mask brings negative angles and those beyond a full turn into the table. The cosine is
    // the sine read a quarter turn, 256 steps, further on.
    const int32_t sn = SINE_TABLE[angle & SINE_MASK];
    const int32_t cs = SINE_TABLE[wrap_add(angle, 256) & SINE_MASK];
    // Both old coordinates are kept because the new y still needs the x that the next line
    // overwrites.
    const int32_t x = point->x;
    const int32_t y = point->y;
    // The shift removes the table's 15 fraction bits after the sum, so one rounding is done per
    // axis, downwards: -1 >> 15 is -1, not 0. The sum must fit in 32 bits before the shift, or the
    // result wraps.
    point->x = wrap_sub(wrap_mul(x, cs), wrap_mul(y, sn)) >> 15;
    point->y = wrap_add(wrap_mul(y, cs), wrap_mul(x, sn)) >> 15;
}

int64_t vec2d_length2(const Vec2D* point)
{
    if (!point) {
        diag_report(vec2d_diagnostics);
        return -1;
    }
    // Widening comes before the multiplication; squaring in 32 bits would already overflow at
    // 46341.
    const int64_t x = point->x;
    const int64_t y = point->y;
    // Only (INT32_MIN, INT32_MIN) passes INT64_MAX, by one; it saturates.
    const uint64_t sum = static_cast<uint64_t>(x * x) + static_cast<uint64_t>(y * y);
    return sum > INT64_MAX ? INT64_MAX : static_cast<int64_t>(sum);
}

bool vec2d_equal(const Vec2D* a, const Vec2D* b)
{
    if (!a || !b) {
        diag_report(vec2d_diagnostics);
        return false;
    }
    return a->x == b->x && a->y == b->y;
}

/*
 * Puts null checks in front of the header's inline arithmetic and manages single points on the C
 * heap. A null operand is reported through vec2d_diagnostics and nothing is changed; vec2d_free
 * alone accepts null silently.
 */
#include "vector/vec2d.h"

#include <cstdlib>

Diagnostics vec2d_diagnostics = {"VEC2D error", false};

Vec2D* vec2d_new()
{
    Vec2D* point = static_cast<Vec2D*>(std::calloc(1, sizeof(Vec2D)));
    if (!point) {
        diag_report(vec2d_diagnostics);
        return nullptr;
    }
    // calloc has already zeroed x and y.
    point->colour = 0xFFFFFF;
    return point;
}

void vec2d_free(Vec2D** point)
{
    if (!point) return;
    // *point may be null here, and clearing it lets a repeated call do nothing.
    std::free(*point);
    *point = nullptr;
}

void vec2d_add(const Vec2D* offset, Vec2D* point)
{
    if (!offset || !point) return diag_report(vec2d_diagnostics);
    vec2d_add_to(*offset, *point);
}

void vec2d_sub(const Vec2D* offset, Vec2D* point)
{
    if (!offset || !point) return diag_report(vec2d_diagnostics);
    // Wraps instead of overflowing: INT32_MIN - 1 gives INT32_MAX.
    point->x = vec2d_wrap_sub(point->x, offset->x);
    point->y = vec2d_wrap_sub(point->y, offset->y);
}

void vec2d_mul(Vec2D* point, const Vec2D* factors)
{
    if (!point || !factors) return diag_report(vec2d_diagnostics);
    vec2d_mul_by(*point, *factors);
}

void vec2d_rotate(Vec2D* point, int32_t angle)
{
    if (!point) return diag_report(vec2d_diagnostics);
    vec2d_turn(*point, angle);
}

int64_t vec2d_length2(const Vec2D* point)
{
    if (!point) {
        diag_report(vec2d_diagnostics);
        return -1;
    }
    // Widened before squaring, since 50000 * 50000 = 2500000000 already exceeds int32_t.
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
    // Colour is ignored, so differently coloured points at (3, 4) are equal.
    return a->x == b->x && a->y == b->y;
}

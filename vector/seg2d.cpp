/*
 * Handles a segment as a pair of points: each transform checks that both endpoints exist and then
 * applies the matching vec2d operation to a and b in turn. The endpoints are changed in place, so
 * a caller that wants to keep the original works on a copy, as obj2d_draw does.
 */
#include "vector/seg2d.h"

#include <cstdlib>

#include "image/draw.h"

Diagnostics seg2d_diagnostics = {"SEG2D error", false};

static bool seg2d_usable(const Seg2D* segment)
{
    if (segment && segment->a && segment->b) return true;
    diag_report(seg2d_diagnostics);
    return false;
}

Seg2D* seg2d_new()
{
    Seg2D* segment = static_cast<Seg2D*>(std::calloc(1, sizeof(Seg2D)));
    if (segment) {
        segment->a = vec2d_new();
        segment->b = vec2d_new();
    }
    // The zeroed record lets seg2d_free clean up when only one of the two points was made.
    if (!segment || !segment->a || !segment->b) {
        seg2d_free(&segment);
        diag_report(seg2d_diagnostics);
        return nullptr;
    }
    segment->b->x = 1;
    segment->b->y = 1;
    return segment;
}

void seg2d_free(Seg2D** segment)
{
    if (!segment || !*segment) return;
    vec2d_free(&(*segment)->a);
    vec2d_free(&(*segment)->b);
    std::free(*segment);
    *segment = nullptr;
}

Seg2D* seg2d_clone(const Seg2D* segment)
{
    if (!seg2d_usable(segment)) return nullptr;
    Seg2D* clone = seg2d_new();
    // If the allocation failed, seg2d_copy reports the null clone and returns, and null goes back
    // to the caller.
    seg2d_copy(segment, clone);
    return clone;
}

// Copies values into the destination's existing points; the pointers stay, so the two segments
// never come to share an endpoint.
void seg2d_copy(const Seg2D* source, Seg2D* destination)
{
    if (!seg2d_usable(source) || !seg2d_usable(destination)) return;
    vec2d_copy(source->a, destination->a);
    vec2d_copy(source->b, destination->b);
}

void seg2d_scale(Seg2D* segment, const Vec2D* factors)
{
    if (!seg2d_usable(segment)) return;
    vec2d_mul(segment->a, factors);
    vec2d_mul(segment->b, factors);
}

void seg2d_rotate(Seg2D* segment, int32_t angle)
{
    if (!seg2d_usable(segment)) return;
    vec2d_rotate(segment->a, angle);
    vec2d_rotate(segment->b, angle);
}

void seg2d_translate(Seg2D* segment, const Vec2D* offset)
{
    if (!seg2d_usable(segment)) return;
    // vec2d_add takes the offset first and the point to change second, the reverse of vec2d_mul.
    vec2d_add(offset, segment->a);
    vec2d_add(offset, segment->b);
}

void seg2d_draw(const Seg2D* segment, Image* image)
{
    if (!seg2d_usable(segment)) return;
    img_line(image, segment->a->x, segment->a->y, segment->b->x, segment->b->y, segment->a->colour);
}

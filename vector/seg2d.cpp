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

namespace {

// A segment and its two points in one allocation: objects of thousands of
// segments are walked several times a frame, and this halves the memory
// they span.
struct SegmentBlock {
    Seg2D segment;
    Vec2D a, b;
};

}  // namespace

Seg2D* seg2d_new()
{
    SegmentBlock* block = static_cast<SegmentBlock*>(std::calloc(1, sizeof(SegmentBlock)));
    if (!block) {
        diag_report(seg2d_diagnostics);
        return nullptr;
    }
    block->segment.a = &block->a;
    block->segment.b = &block->b;
    block->a.colour = block->b.colour = 0xFFFFFF;   // as vec2d_new makes them
    block->b.x = 1;
    block->b.y = 1;
    return &block->segment;
}

void seg2d_free(Seg2D** segment)
{
    if (!segment || !*segment) return;
    // The segment's own points live in its block; points put in their place are freed apart.
    SegmentBlock* block = reinterpret_cast<SegmentBlock*>(*segment);
    if (block->segment.a != &block->a) vec2d_free(&block->segment.a);
    if (block->segment.b != &block->b) vec2d_free(&block->segment.b);
    std::free(block);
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

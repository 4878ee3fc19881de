// IMG blits: one clipping routine, four per-pixel operations.
//
// The clipped rectangle is computed once in 64-bit arithmetic (so corners
// near the 32-bit limits cannot overflow); rows then run top to bottom and
// left to right over contiguous words. Within one image the plain
// left-to-right order is kept, overlaps included; between two images the
// additive blit takes a vector path, one build per width, that gives the
// same words.
#include "image/blit.h"

#include <algorithm>

#include "image/draw.h"
#include "image/rgb.h"

#define WIDE_LOOPS "image/blit_loops.inc"
#include "base/wide_builds.h"

namespace {

// Calls row(src, dst, n) for every clipped row of the rectangle.
template <class Row>
void blit_clipped(const Diagnostics& diag, const Image* source, Image* destination, int32_t sx,
                  int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h, Row&& row)
{
    if (!img_usable_as(source, diag) || !img_usable_as(destination, diag)) return;
    const int64_t sw = source->width, sh = source->height;
    const int64_t dw = destination->width, dh = destination->height;
    const int64_t i0 = std::max({int64_t{0}, -int64_t{sx}, -int64_t{dx}});
    const int64_t i1 = std::min({int64_t{w}, sw - sx, dw - dx});
    const int64_t j0 = std::max({int64_t{0}, -int64_t{sy}, -int64_t{dy}});
    const int64_t j1 = std::min({int64_t{h}, sh - sy, dh - dy});
    if (i1 <= i0 || j1 <= j0) return;
    const size_t n = static_cast<size_t>(i1 - i0);
    if (static_cast<int64_t>(n) == sw && static_cast<int64_t>(n) == dw) {
        // Whole rows on both sides: one run in the same word order.
        row(source->pixels + static_cast<size_t>((sy + j0) * sw), destination->pixels + static_cast<size_t>((dy + j0) * dw),
            n * static_cast<size_t>(j1 - j0));
        return;
    }
    for (int64_t j = j0; j < j1; j++) {
        const uint32_t* s = source->pixels + static_cast<size_t>((sy + j) * sw + sx + i0);
        uint32_t* d = destination->pixels + static_cast<size_t>((dy + j) * dw + dx + i0);
        row(s, d, n);
    }
}

void add_row_plain(const uint32_t* s, uint32_t* d, size_t n)
{
    for (size_t i = 0; i < n; i++) d[i] = imgfx_add_rgb(s[i], d[i]);
}

using Row = void(const uint32_t*, uint32_t*, size_t);
constexpr WideTable<Row> key_table = WIDE_TABLE(key_row);
constexpr WideTable<Row> add_table = WIDE_TABLE(add_row);

}  // namespace

void img_blit(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
              int32_t w, int32_t h)
{
    const bool same = source && destination && source->pixels == destination->pixels;
    blit_clipped(img_diagnostics, source, destination, sx, sy, dx, dy, w, h,
                 [same](const uint32_t* s, uint32_t* d, size_t n) {
                     if (!same) {
                         img_copy_words(s, d, n);   // two buffers never overlap
                         return;
                     }
                     for (size_t i = 0; i < n; i++) d[i] = s[i];
                 });
}

void img_blit_key(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
                  int32_t dy, int32_t w, int32_t h)
{
    const bool same = source && destination && source->pixels == destination->pixels;
    blit_clipped(img_diagnostics, source, destination, sx, sy, dx, dy, w, h,
                 [same](const uint32_t* s, uint32_t* d, size_t n) {
                     if (same)
                         for (size_t i = 0; i < n; i++) d[i] = s[i] != 0 ? s[i] : d[i];   // keep the pixel order
                     else
                         key_table.in_use()(s, d, n);
                 });
}

void img_blit_at(const Image* source, Image* destination)
{
    if (!img_usable(source)) return;
    img_blit_key(source, destination, 0, 0, source->x, source->y, source->width, source->height);
}

void img_blit_add_as(const Diagnostics& diag, const Image* source, Image* destination, int32_t sx,
                     int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h)
{
    const bool same = source && destination && source->pixels == destination->pixels;
    blit_clipped(diag, source, destination, sx, sy, dx, dy, w, h,
                 [same](const uint32_t* s, uint32_t* d, size_t n) {
                     if (same)
                         add_row_plain(s, d, n);   // overlapping rows: keep the pixel order
                     else
                         add_table.in_use()(s, d, n);
                 });
}

void img_blit_add(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
                  int32_t dy, int32_t w, int32_t h)
{
    img_blit_add_as(img_diagnostics, source, destination, sx, sy, dx, dy, w, h);
}

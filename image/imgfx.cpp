// IMGFX: the gradient line, the horizontal glow and blur (each alone, or
// both in one pass over rows kept in cache), the edge map, and the module's
// copies of the vertical run, rectangle, additive blit and invert (which
// share the IMG code and only report through this module's line).
//
// Glow and blur run on the whole screen every frame while their switches are
// on. Between two distinct images of one size they take the whole-row loops
// of image/imgfx_loops.inc, one build per vector width (base/wide.h); any
// other pairing (the same image, other sizes) takes the plain per-pixel rule
// in its documented order, through img_get_pixel and img_put_pixel.
#include "image/imgfx.h"

#include <algorithm>
#include <cstdlib>

#include "image/blit.h"
#include "image/colour.h"
#include "image/draw.h"

Diagnostics imgfx_diagnostics = {"IMGFX error", false};

void imgfx_vline(Image* image, int32_t x, int32_t y1, int32_t y2, uint32_t colour)
{
    img_vline_as(imgfx_diagnostics, image, x, y1, y2, colour);
}

void imgfx_fill_rect(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour)
{
    img_fill_rect_as(imgfx_diagnostics, image, x, y, w, h, colour);
}

void imgfx_blit_add(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
                    int32_t dy, int32_t w, int32_t h)
{
    img_blit_add_as(imgfx_diagnostics, source, destination, sx, sy, dx, dy, w, h);
}

void imgfx_invert(Image* image) { img_invert_as(imgfx_diagnostics, image); }

static void fx_plot(Image* image, int32_t x, int32_t y, uint32_t colour)
{
    if (!img_usable_as(image, imgfx_diagnostics)) return;
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    image->pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(image->width)] = colour;
}

void imgfx_gradient_line(Image* image, int32_t x1, int32_t y1, uint32_t colour1, int32_t x2, int32_t y2,
                         uint32_t colour2)
{
    if (x1 == x2 && y1 == y2) {
        fx_plot(image, x1, y1, imgfx_mix_rgb(colour1, colour2));
        return;
    }
    const int64_t ax = std::abs(int64_t{x2} - x1), ay = std::abs(int64_t{y2} - y1);
    const int64_t n = std::max(ax, ay);
    int64_t acc[3], step[3];
    for (int c = 0; c < 3; c++) {
        const int64_t from = (colour1 >> (16 - 8 * c)) & 0xFF, to = (colour2 >> (16 - 8 * c)) & 0xFF;
        acc[c] = from * 65536;
        step[c] = (to - from) * 65536 / n;   // truncates towards zero
    }
    img_line_walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        const uint32_t colour = static_cast<uint32_t>((acc[0] >> 16) & 0xFF) << 16 |
                                static_cast<uint32_t>((acc[1] >> 16) & 0xFF) << 8 |
                                static_cast<uint32_t>((acc[2] >> 16) & 0xFF);
        fx_plot(image, x, y, colour);
        for (int c = 0; c < 3; c++) acc[c] += step[c];
    });
}

// ---------------------------------------------------------------------------
// Glow and blur: the per-pixel rules.

namespace {

// Shifts of 8 and more leave nothing of an 8-bit channel; negative ones are
// taken as 0 rather than left undefined.
int32_t glow_shift(int32_t shift) { return std::clamp(shift, 0, 8); }

uint32_t channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

uint32_t glow_pixel(uint32_t l, uint32_t m, uint32_t r, int32_t shift)
{
    uint32_t out = 0;
    for (int c = 0; c < 3; c++) {
        const uint32_t v = channel(m, c) + (channel(l, c) >> shift) + (channel(r, c) >> shift);
        out |= std::min(v, 255u) << (8 * c);
    }
    return out;
}

uint32_t blur_pixel(uint32_t a, uint32_t b, uint32_t m, uint32_t d, uint32_t e)
{
    uint32_t out = 0;
    for (int c = 0; c < 3; c++) {
        const uint32_t v = (channel(a, c) + channel(b, c) + channel(d, c) + channel(e, c) + 4 * channel(m, c)) >> 3;
        out |= v << (8 * c);
    }
    return out;
}

// Pixel x of a row of width w, black outside.
uint32_t at(const uint32_t* row, int64_t x, int64_t w) { return x >= 0 && x < w ? row[x] : 0; }

bool fast_pair(const Image* source, const Image* destination)
{
    return source->pixels != destination->pixels && source->width == destination->width &&
           source->height == destination->height;
}

void glow_rows_by_pixel(const uint32_t* s, uint32_t* d, int64_t w, int64_t h, int32_t shift)
{
    for (int64_t y = 0; y < h; y++, s += w, d += w)
        for (int64_t x = 0; x < w; x++) d[x] = glow_pixel(at(s, x - 1, w), s[x], at(s, x + 1, w), shift);
}

void blur_rows_by_pixel(const uint32_t* s, uint32_t* d, int64_t w, int64_t h)
{
    for (int64_t y = 0; y < h; y++, s += w, d += w)
        for (int64_t x = 0; x < w; x++)
            d[x] = blur_pixel(at(s, x - 2, w), at(s, x - 1, w), s[x], at(s, x + 1, w), at(s, x + 2, w));
}

// Rows up to this width are glowed into a buffer on the stack.
constexpr int64_t FUSED_ROW_MAX = 4096;

}  // namespace

#define WIDE_LOOPS "image/imgfx_loops.inc"
#include "base/wide_builds.h"

namespace {

using GlowRows = void(const uint32_t*, uint32_t*, int64_t, int64_t, int32_t);
using BlurRows = void(const uint32_t*, uint32_t*, int64_t, int64_t);
constexpr WideTable<GlowRows> glow_table = WIDE_TABLE(glow_rows);
constexpr WideTable<BlurRows> blur_table = WIDE_TABLE(blur_rows);
constexpr WideTable<GlowRows> glow_blur_table = WIDE_TABLE(glow_blur_rows);

// The narrowest row the fused pass takes in every build.
constexpr int64_t FUSED_ROW_MIN = 20;

}  // namespace

void imgfx_glow_plain(const Image* source, Image* destination, int32_t shift)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    shift = glow_shift(shift);
    for (int32_t y = source->height - 1; y >= 0; y--)
        for (int32_t x = source->width - 1; x >= 0; x--)
            img_put_pixel(destination, x, y,
                          glow_pixel(img_get_pixel(source, x - 1, y), img_get_pixel(source, x, y),
                                     img_get_pixel(source, x + 1, y), shift));
}

void imgfx_blur_plain(const Image* source, Image* destination)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    for (int32_t y = source->height - 1; y >= 0; y--)
        for (int32_t x = source->width - 1; x >= 0; x--)
            img_put_pixel(destination, x, y,
                          blur_pixel(img_get_pixel(source, x - 2, y), img_get_pixel(source, x - 1, y),
                                     img_get_pixel(source, x, y), img_get_pixel(source, x + 1, y),
                                     img_get_pixel(source, x + 2, y)));
}

void imgfx_glow(const Image* source, Image* destination, int32_t shift)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    if (!fast_pair(source, destination)) return imgfx_glow_plain(source, destination, shift);
    glow_table.in_use()(source->pixels, destination->pixels, source->width, source->height, glow_shift(shift));
}

void imgfx_blur(const Image* source, Image* destination)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    if (!fast_pair(source, destination)) return imgfx_blur_plain(source, destination);
    blur_table.in_use()(source->pixels, destination->pixels, source->width, source->height);
}

void imgfx_glow_blur(const Image* source, Image* destination, int32_t shift)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    const int64_t w = source->width, h = source->height;
    if (!fast_pair(source, destination) || w < FUSED_ROW_MIN || w > FUSED_ROW_MAX) {
        // The two passes through an image of the source's size.
        Image* between = img_clone(source);
        if (!between) {
            diag_report(imgfx_diagnostics);
            return;
        }
        imgfx_glow(source, between, shift);
        imgfx_blur(between, destination);
        img_destroy(&between);
        return;
    }
    glow_blur_table.in_use()(source->pixels, destination->pixels, w, h, glow_shift(shift));
}

// ---------------------------------------------------------------------------

Image* imgfx_edges(const Image* image)
{
    if (!img_usable_as(image, imgfx_diagnostics)) return nullptr;
    Image* edges = img_new();
    if (!edges) return nullptr;
    img_resize(edges, image->width, image->height);
    if (!edges->pixels) {
        img_destroy(&edges);
        return nullptr;
    }
    const int64_t w = image->width;
    const uint32_t* s = image->pixels;
    // Seven neighbours: right, above, below and the four diagonals; the left
    // one is not part of the sum.
    static constexpr int64_t offsets[7][2] = {{1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int64_t y = int64_t{image->height} - 2; y >= 1; y--) {
        for (int64_t x = w - 2; x >= 1; x--) {
            const uint32_t m = s[y * w + x];
            uint32_t out = 0;
            for (int c = 0; c < 3; c++) {
                const int32_t mc = static_cast<int32_t>(channel(m, c));
                int32_t sum = 0;
                for (const auto& o : offsets)
                    sum += std::abs(static_cast<int32_t>(channel(s[(y + o[1]) * w + x + o[0]], c)) - mc);
                out |= static_cast<uint32_t>(std::min(sum, 255)) << (8 * c);
            }
            edges->pixels[y * w + x] = out;
        }
    }
    return edges;
}

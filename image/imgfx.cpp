// IMGFX: the gradient line, the horizontal glow and blur, the edge map, and
// the module's copies of the run, rectangle, additive blit and invert (which
// share the IMG code and only report through this module's line).
//
// Glow and blur run on the whole screen every frame while their switches are
// on. Between two distinct images of one size they take a 16-byte path over
// the inner columns and the plain per-pixel rule at the borders; any other
// pairing (the same image, other sizes) takes the plain per-pixel rule in
// its documented order, through img_get_pixel and img_put_pixel.
#include "image/imgfx.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define QUON_AVX2 1
#endif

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

#if defined(__SSE2__)
__m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

#if defined(__SSE2__)
void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Black pixels shifted in at the row ends, one or two words at a time.
__m128i before(__m128i v, int words) { return words == 1 ? _mm_slli_si128(v, 4) : _mm_slli_si128(v, 8); }
__m128i after(__m128i v, int words) { return words == 1 ? _mm_srli_si128(v, 4) : _mm_srli_si128(v, 8); }
#endif

#if defined(QUON_AVX2)
// The inner columns 32 bytes at a time where the processor has AVX2; the
// same byte arithmetic as the 16-byte blocks. Each returns the first
// column it left for them.
bool has_avx2() { static const bool yes = __builtin_cpu_supports("avx2"); return yes; }

__attribute__((target("avx2"))) int64_t glow_inner_avx2(const uint32_t* s, uint32_t* d, int64_t x, int64_t w,
                                                        int32_t shift)
{
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i keep = _mm256_set1_epi8(static_cast<char>(0xFF >> shift));
    const __m256i mask = _mm256_set1_epi32(0x00FFFFFF);
    for (; x + 8 < w; x += 8) {
        const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x - 1));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x + 1));
        const __m256i v = _mm256_adds_epu8(_mm256_adds_epu8(m, _mm256_and_si256(_mm256_srl_epi16(l, count), keep)),
                                           _mm256_and_si256(_mm256_srl_epi16(r, count), keep));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_and_si256(v, mask));
    }
    return x;
}

// The blur in bytes, without widening: with a + b = 2 h1 + l1 and
// d + e = 2 h2 + l2 (l1, l2 the low bits), floor((a + b + d + e) / 4) =
// floor((h1 + h2 + (l1 & l2)) / 2) = q, and (a + b + d + e + 4 m) >> 3 =
// floor((q + m) / 2). Each halving is the rounding-up average minus the
// low bit it added.
__attribute__((target("avx2"))) int64_t blur_inner_avx2(const uint32_t* s, uint32_t* d, int64_t x, int64_t w)
{
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i mask = _mm256_set1_epi32(0x00FFFFFF);
    for (; x + 10 <= w; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x - 2));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x - 1));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i dd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x + 1));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x + 2));
        const __m256i l1 = _mm256_and_si256(_mm256_xor_si256(a, b), one);
        const __m256i l2 = _mm256_and_si256(_mm256_xor_si256(dd, e), one);
        const __m256i h1 = _mm256_sub_epi8(_mm256_avg_epu8(a, b), l1);
        const __m256i h2 = _mm256_sub_epi8(_mm256_avg_epu8(dd, e), l2);
        const __m256i odd = _mm256_andnot_si256(_mm256_and_si256(l1, l2), _mm256_xor_si256(h1, h2));
        const __m256i q = _mm256_sub_epi8(_mm256_avg_epu8(h1, h2), _mm256_and_si256(odd, one));
        const __m256i v = _mm256_sub_epi8(_mm256_avg_epu8(q, m), _mm256_and_si256(_mm256_xor_si256(q, m), one));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_and_si256(v, mask));
    }
    return x;
}
#endif

void glow_row(const uint32_t* s, uint32_t* d, int64_t w, int32_t shift)
{
#if defined(__SSE2__)
    if (w >= 8) {
        const __m128i count = _mm_cvtsi32_si128(shift);
        const __m128i keep = _mm_set1_epi8(static_cast<char>(0xFF >> shift));
        const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
        // Per-byte shift: a 16-bit shift, then drop what crossed in from the
        // upper byte. Two saturating adds equal min(255, m + l' + r').
        auto block = [&](int64_t x, __m128i l, __m128i m, __m128i r) {
            l = _mm_and_si128(_mm_srl_epi16(l, count), keep);
            r = _mm_and_si128(_mm_srl_epi16(r, count), keep);
            store(d + x, _mm_and_si128(_mm_adds_epu8(_mm_adds_epu8(m, l), r), mask));
        };
        // The end blocks build their outside neighbour from black; the last
        // one may rewrite words of the inner loop with the same values.
        const __m128i first = load(s), last = load(s + w - 4);
        block(0, before(first, 1), first, load(s + 1));
        int64_t x = 4;
#if defined(QUON_AVX2)
        if (has_avx2()) x = glow_inner_avx2(s, d, x, w, shift);
#endif
        for (; x + 4 < w; x += 4) block(x, load(s + x - 1), load(s + x), load(s + x + 1));
        block(w - 4, load(s + w - 5), last, after(last, 1));
        return;
    }
#endif
    for (int64_t x = 0; x < w; x++) d[x] = glow_pixel(at(s, x - 1, w), s[x], at(s, x + 1, w), shift);
}

void blur_row(const uint32_t* s, uint32_t* d, int64_t w)
{
#if defined(__SSE2__)
    if (w >= 8) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
        // Channels widened to 16 bits: the sum is at most 2040.
        auto half = [&](__m128i a, __m128i b, __m128i m, __m128i dd, __m128i e, bool high) {
            auto wide = [&](__m128i v) { return high ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
            __m128i sum = _mm_add_epi16(_mm_add_epi16(wide(a), wide(b)), _mm_add_epi16(wide(dd), wide(e)));
            sum = _mm_add_epi16(sum, _mm_slli_epi16(wide(m), 2));
            return _mm_srli_epi16(sum, 3);
        };
        auto block = [&](int64_t x, __m128i a, __m128i b, __m128i m, __m128i dd, __m128i e) {
            const __m128i v = _mm_packus_epi16(half(a, b, m, dd, e, false), half(a, b, m, dd, e, true));
            store(d + x, _mm_and_si128(v, mask));
        };
        const __m128i first = load(s), last = load(s + w - 4);
        block(0, before(first, 2), before(first, 1), first, load(s + 1), load(s + 2));
        int64_t x = 4;
#if defined(QUON_AVX2)
        if (has_avx2()) x = blur_inner_avx2(s, d, x, w);
#endif
        for (; x + 6 <= w; x += 4)
            block(x, load(s + x - 2), load(s + x - 1), load(s + x), load(s + x + 1), load(s + x + 2));
        // Inner loads reach two words ahead: one more whole block closes the gap.
        if (x < w - 4) block(w - 6, load(s + w - 8), load(s + w - 7), load(s + w - 6), load(s + w - 5), last);
        block(w - 4, load(s + w - 6), load(s + w - 5), last, after(last, 1), after(last, 2));
        return;
    }
#endif
    for (int64_t x = 0; x < w; x++)
        d[x] = blur_pixel(at(s, x - 2, w), at(s, x - 1, w), s[x], at(s, x + 1, w), at(s, x + 2, w));
}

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
    const int64_t w = source->width;
    if (w == 0) return;
    for (int64_t y = 0; y < source->height; y++)
        glow_row(source->pixels + y * w, destination->pixels + y * w, w, glow_shift(shift));
}

void imgfx_blur(const Image* source, Image* destination)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    if (!fast_pair(source, destination)) return imgfx_blur_plain(source, destination);
    const int64_t w = source->width;
    if (w == 0) return;
    for (int64_t y = 0; y < source->height; y++) blur_row(source->pixels + y * w, destination->pixels + y * w, w);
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

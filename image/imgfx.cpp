// IMGFX: the gradient line, the horizontal glow and blur (each alone, or
// both in one pass over rows kept in cache), the edge map, and the module's
// copies of the vertical run, rectangle, additive blit and invert (which
// share the IMG code and only report through this module's line).
//
// Glow and blur run on the whole screen every frame while their switches are
// on. Between two distinct images of one size they go through the row
// functions of the build in use, picked in one place (filter_rows_in_use):
// 16-byte blocks in the plain and AVX2 builds for rows of 16 pixels or more,
// 64-byte blocks with masked ends in the AVX-512 one (base/wide.h), pixel by
// pixel in narrower rows. Any other pairing (the same image, other sizes)
// takes the plain per-pixel rule in its documented order, through
// img_get_pixel and img_put_pixel.
#include "image/imgfx.h"

#include <algorithm>
#include <cstdlib>

#include "base/wide.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(WIDE_X86)
#include <immintrin.h>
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

void glow_row_plain(const uint32_t* s, uint32_t* d, int64_t w, int32_t shift)
{
    for (int64_t x = 0; x < w; x++) d[x] = glow_pixel(at(s, x - 1, w), s[x], at(s, x + 1, w), shift);
}

void blur_row_plain(const uint32_t* s, uint32_t* d, int64_t w)
{
    for (int64_t x = 0; x < w; x++)
        d[x] = blur_pixel(at(s, x - 2, w), at(s, x - 1, w), s[x], at(s, x + 1, w), at(s, x + 2, w));
}

#if defined(__SSE2__)
// The whole-image paths work on blocks of four pixels, one 16-byte vector,
// and load each source block once: neighbours come from the blocks before
// and after by shuffles, which cost less here than overlapping loads. Rows
// narrower than four blocks go per pixel. Everything here is forced inline
// into the two builds of glow_rows and blur_rows, so that each build has its
// own instructions (VEX and palignr in the AVX2 one).
#define FLAT inline __attribute__((always_inline))
constexpr int64_t BLOCK_ROW_MIN = 16;

using Words = uint32_t __attribute__((vector_size(16)));

FLAT __m128i load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
FLAT void store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Words k .. k + 3 of the eight in lo, hi.
template <int k> FLAT __m128i words_from(__m128i lo, __m128i hi)
{
    return reinterpret_cast<__m128i>(
        __builtin_shufflevector(reinterpret_cast<Words>(lo), reinterpret_cast<Words>(hi), k, k + 1, k + 2, k + 3));
}

// One row in blocks of output words x .. x + 3. The source is read in
// blocks starting lag words earlier; prepare runs once on each (black
// stands for words beyond the row), and block(s + x, prev, cur, next) gives
// the output from the prepared source blocks at x - lag - 4, x - lag and
// x - lag + 4. Four blocks a turn; the last ones are taken back from the
// row's end, rewriting some words with the same values.
template <int lag, class Prepare, class Block>
FLAT void block_row(const uint32_t* s, uint32_t* d, int64_t w, Prepare prepare, Block block)
{
    const __m128i black = _mm_setzero_si128(), outside = prepare(black), last = load(s + w - 4);
    __m128i prev = outside, cur = prepare(words_from<4 - lag>(black, load(s)));
    int64_t x = 0;
    for (; x + 20 - lag <= w; x += 16) {
        const __m128i b1 = prepare(load(s + x + 4 - lag)), b2 = prepare(load(s + x + 8 - lag));
        const __m128i b3 = prepare(load(s + x + 12 - lag)), b4 = prepare(load(s + x + 16 - lag));
        store(d + x, block(s + x, prev, cur, b1));
        store(d + x + 4, block(s + x + 4, cur, b1, b2));
        store(d + x + 8, block(s + x + 8, b1, b2, b3));
        store(d + x + 12, block(s + x + 12, b2, b3, b4));
        prev = b3;
        cur = b4;
    }
    for (; x + 8 - lag <= w; x += 4) {
        const __m128i next = prepare(load(s + x + 4 - lag));
        store(d + x, block(s + x, prev, cur, next));
        prev = cur;
        cur = next;
    }
    // Fewer than eight words are left: the last block, and the one before
    // it when words lie between.
    const __m128i tail = prepare(words_from<4 - lag>(last, black));
    const __m128i end = prepare(load(s + w - 4 - lag)), before_end = prepare(load(s + w - 8 - lag));
    if (x < w - 4) store(d + w - 8, block(s + w - 8, prepare(load(s + w - 12 - lag)), before_end, end));
    store(d + w - 4, block(s + w - 4, before_end, end, tail));
}

// Glow, shift 1 .. 8: with the low bits of each colour byte cleared
// (l' << shift and r' << shift), the rounding average is exactly
// (l' + r') << (shift - 1), and its low bits are 0, so the 16-bit shift
// back brings nothing across from the upper byte. Shift 0 is two
// saturating adds. The source blocks lag one word, so that words 0 .. 3 of
// cur and 2 .. 5 of cur, next are the left and right neighbours of the
// output block, whose own words are one more load, straight from the row.
WIDE_BODY void glow_rows_body(const uint32_t* s, uint32_t* d, int64_t w, int64_t h, int32_t shift)
{
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i high = _mm_set1_epi32(static_cast<int32_t>((0xFFu << shift & 0xFFu) * 0x010101u));
    const __m128i back = _mm_cvtsi32_si128(shift - 1);
    auto unchanged = [](__m128i v) __attribute__((always_inline)) { return v; };
    auto high_bits = [&](__m128i v) __attribute__((always_inline)) { return _mm_and_si128(v, high); };
    auto add = [&](const uint32_t* m, __m128i, __m128i cur, __m128i next) __attribute__((always_inline)) {
        const __m128i sum = _mm_adds_epu8(cur, words_from<2>(cur, next));
        return _mm_and_si128(_mm_adds_epu8(load(m), sum), colour);
    };
    auto shifted = [&](const uint32_t* m, __m128i, __m128i cur, __m128i next) __attribute__((always_inline)) {
        const __m128i sum = _mm_srl_epi16(_mm_avg_epu8(cur, words_from<2>(cur, next)), back);
        return _mm_and_si128(_mm_adds_epu8(load(m), sum), colour);
    };
    for (int64_t y = 0; y < h; y++, s += w, d += w) {
        if (shift == 0)
            block_row<1>(s, d, w, unchanged, add);
        else
            block_row<1>(s, d, w, high_bits, shifted);
    }
}

// Blur in bytes, on complemented words, where the rounding-up average is
// the exact floor of the halved sum: with A = a + b, D = d + e, their low
// bits l1, l2 and k = l1 & l2,
//   (A + D + 4 m) >> 3 = floor((floor((floor(A / 2) + k + floor(D / 2)) / 2) + m) / 2),
// and floor(A / 2) + k <= 255. Complemented, floor(A / 2) + k becomes
// avg(na, nb) - k and every floor of a halved sum one avg. The source
// blocks lag two words: the outer neighbours are the blocks themselves.
WIDE_BODY void blur_rows_body(const uint32_t* s, uint32_t* d, int64_t w, int64_t h)
{
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF), one = _mm_set1_epi8(1), ones = _mm_set1_epi8(-1);
    auto complement = [&](__m128i v) __attribute__((always_inline)) { return _mm_xor_si128(v, ones); };
    auto blur = [&](const uint32_t* m, __m128i, __m128i a, __m128i e) __attribute__((always_inline)) {
        const __m128i b = words_from<1>(a, e), dd = words_from<3>(a, e);
        const __m128i k = _mm_and_si128(_mm_and_si128(_mm_xor_si128(a, b), _mm_xor_si128(dd, e)), one);
        const __m128i q = _mm_avg_epu8(_mm_sub_epi8(_mm_avg_epu8(a, b), k), _mm_avg_epu8(dd, e));
        return _mm_andnot_si128(_mm_avg_epu8(q, complement(load(m))), colour);
    };
    for (int64_t y = 0; y < h; y++, s += w, d += w) block_row<2>(s, d, w, complement, blur);
}

void glow_rows_plain(const uint32_t* s, uint32_t* d, int64_t w, int64_t h, int32_t shift)
{
    glow_rows_body(s, d, w, h, shift);
}
WIDE_AVX2 void glow_rows_avx2(const uint32_t* s, uint32_t* d, int64_t w, int64_t h, int32_t shift)
{
    glow_rows_body(s, d, w, h, shift);
}
void blur_rows_plain(const uint32_t* s, uint32_t* d, int64_t w, int64_t h) { blur_rows_body(s, d, w, h); }
WIDE_AVX2 void blur_rows_avx2(const uint32_t* s, uint32_t* d, int64_t w, int64_t h) { blur_rows_body(s, d, w, h); }
#endif

#if defined(WIDE_X86)
// The AVX-512 build: sixteen pixels a vector, each source block loaded
// once and the neighbours taken from the blocks before and after by
// valignd, as in the 16-byte build; the last block of a row is a masked
// load and store, so words past the row read as black and every width
// takes the one path. prepare runs once on each block. Everything is
// inlined into the two AVX-512 functions, lambdas too, which GCC does not
// give their enclosing function's target.
#define FLAT_512 WIDE_AVX512 inline __attribute__((always_inline))
#define LAMBDA_512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline))
template <class Prepare, class Block>
FLAT_512 void block_row_512(const uint32_t* s, uint32_t* d, int64_t w, Prepare prepare, Block block)
{
    auto inside = [w](int64_t x) LAMBDA_512 {
        return static_cast<__mmask16>(w - x >= 16 ? 0xFFFF : (1u << (w - x)) - 1);
    };
    auto load = [&](int64_t x) LAMBDA_512 {
        return prepare(x + 16 <= w ? _mm512_loadu_si512(s + x) : _mm512_maskz_loadu_epi32(inside(x), s + x));
    };
    __m512i prev = prepare(_mm512_setzero_si512()), cur = load(0);
    for (int64_t x = 0; x < w; x += 16) {
        const __m512i next = x + 16 < w ? load(x + 16) : prepare(_mm512_setzero_si512());
        const __m512i out = block(prev, cur, next);
        if (x + 16 <= w)
            _mm512_storeu_si512(d + x, out);
        else
            _mm512_mask_storeu_epi32(d + x, inside(x), out);
        prev = cur;
        cur = next;
    }
}

// Words k .. k + 15 of the 32 in lo, hi (k from -15 to 15, lo the block before).
template <int k> FLAT_512 __m512i words_512(__m512i before, __m512i cur, __m512i after)
{
    if constexpr (k < 0)
        return _mm512_maskz_alignr_epi32(0xFFFF, cur, before, 16 + k);
    else
        return _mm512_maskz_alignr_epi32(0xFFFF, after, cur, k);
}

WIDE_AVX512 void glow_rows_avx512(const uint32_t* s, uint32_t* d, int64_t w, int64_t h, int32_t shift)
{
    const __m512i colour = _mm512_set1_epi32(0x00FFFFFF);
    const __m512i high = _mm512_set1_epi32(static_cast<int32_t>((0xFFu << shift & 0xFFu) * 0x010101u));
    const __m128i back = _mm_cvtsi32_si128(shift - 1);
    auto unchanged = [&](__m512i v) LAMBDA_512 { return v; };
    auto add = [&](__m512i prev, __m512i cur, __m512i next) LAMBDA_512 {
        const __m512i sum = _mm512_adds_epu8(words_512<-1>(prev, cur, next), words_512<1>(prev, cur, next));
        return _mm512_and_si512(_mm512_adds_epu8(cur, sum), colour);
    };
    auto shifted = [&](__m512i prev, __m512i cur, __m512i next) LAMBDA_512 {
        const __m512i l = _mm512_and_si512(words_512<-1>(prev, cur, next), high);
        const __m512i r = _mm512_and_si512(words_512<1>(prev, cur, next), high);
        return _mm512_and_si512(_mm512_adds_epu8(cur, _mm512_srl_epi16(_mm512_avg_epu8(l, r), back)), colour);
    };
    for (int64_t y = 0; y < h; y++, s += w, d += w) {
        if (shift == 0)
            block_row_512(s, d, w, unchanged, add);
        else
            block_row_512(s, d, w, unchanged, shifted);
    }
}

WIDE_AVX512 void blur_rows_avx512(const uint32_t* s, uint32_t* d, int64_t w, int64_t h)
{
    const __m512i colour = _mm512_set1_epi32(0x00FFFFFF), one = _mm512_set1_epi8(1);
    const __m512i ones = _mm512_set1_epi8(-1);
    auto complement = [&](__m512i v) LAMBDA_512 { return _mm512_xor_si512(v, ones); };
    auto blur = [&](__m512i prev, __m512i m, __m512i next) LAMBDA_512 {
        const __m512i a = words_512<-2>(prev, m, next), b = words_512<-1>(prev, m, next);
        const __m512i dd = words_512<1>(prev, m, next), e = words_512<2>(prev, m, next);
        // k = (a ^ b) & (d ^ e) & 1, in two three-input logic ops.
        const __m512i k = _mm512_ternarylogic_epi32(_mm512_ternarylogic_epi32(a, b, one, 0x28), dd, e, 0x60);
        const __m512i q = _mm512_avg_epu8(_mm512_sub_epi8(_mm512_avg_epu8(a, b), k), _mm512_avg_epu8(dd, e));
        // ~avg & colour as one three-input op (0x0C: not A and B).
        return _mm512_ternarylogic_epi32(_mm512_avg_epu8(q, m), colour, colour, 0x0C);
    };
    for (int64_t y = 0; y < h; y++, s += w, d += w) block_row_512(s, d, w, complement, blur);
}

// Glow and blur in one pass, in registers: per block, the glow of the block
// after the one being blurred is made from the source blocks around it and
// kept complemented, as the blur takes its input, with the words past the
// row black (all ones, complemented). The arithmetic is that of the two
// functions above.
WIDE_AVX512 void glow_blur_rows_avx512(const uint32_t* s, uint32_t* d, int64_t w, int64_t h, int32_t shift)
{
    const __m512i colour = _mm512_set1_epi32(0x00FFFFFF), one = _mm512_set1_epi8(1);
    const __m512i ones = _mm512_set1_epi8(-1), zero = _mm512_setzero_si512();
    const __m512i high = _mm512_set1_epi32(static_cast<int32_t>((0xFFu << shift & 0xFFu) * 0x010101u));
    const __m128i back = _mm_cvtsi32_si128(shift - 1);
    auto inside = [w](int64_t x) LAMBDA_512 {
        return static_cast<__mmask16>(x >= w ? 0 : w - x >= 16 ? 0xFFFF : (1u << (w - x)) - 1);
    };
    // The glowed block at x, complemented, from the source blocks at x - 16, x, x + 16.
    auto glow = [&](int64_t x, __m512i prev, __m512i cur, __m512i next) LAMBDA_512 {
        const __m512i l = words_512<-1>(prev, cur, next), r = words_512<1>(prev, cur, next);
        const __m512i sum = shift == 0 ? _mm512_adds_epu8(l, r)
                                       : _mm512_srl_epi16(_mm512_avg_epu8(_mm512_and_si512(l, high),
                                                                          _mm512_and_si512(r, high)),
                                                          back);
        // ~(glow & colour) inside the row (0x3F: not (A and B)), all ones outside.
        return _mm512_mask_ternarylogic_epi32(ones, inside(x), _mm512_adds_epu8(cur, sum), colour, 0x3F);
    };
    auto load = [&](int64_t x) LAMBDA_512 {
        if (x + 16 <= w) return _mm512_loadu_si512(s + x);
        return _mm512_maskz_loadu_epi32(inside(x), s + x);
    };
    auto blur = [&](__m512i prev, __m512i m, __m512i next) LAMBDA_512 {
        const __m512i a = words_512<-2>(prev, m, next), b = words_512<-1>(prev, m, next);
        const __m512i dd = words_512<1>(prev, m, next), e = words_512<2>(prev, m, next);
        const __m512i k = _mm512_ternarylogic_epi32(_mm512_ternarylogic_epi32(a, b, one, 0x28), dd, e, 0x60);
        const __m512i q = _mm512_avg_epu8(_mm512_sub_epi8(_mm512_avg_epu8(a, b), k), _mm512_avg_epu8(dd, e));
        return _mm512_ternarylogic_epi32(_mm512_avg_epu8(q, m), colour, colour, 0x0C);
    };
    for (int64_t y = 0; y < h; y++, s += w, d += w) {
        // Source blocks at x, x + 16; glowed blocks at x - 16, x.
        __m512i s0 = load(0), s1 = load(16);
        __m512i g_before = ones, g = glow(0, zero, s0, s1);
        for (int64_t x = 0; x < w; x += 16) {
            const __m512i s2 = load(x + 32);
            const __m512i g_after = glow(x + 16, s0, s1, s2);
            const __m512i out = blur(g_before, g, g_after);
            if (x + 16 <= w)
                _mm512_storeu_si512(d + x, out);
            else
                _mm512_mask_storeu_epi32(d + x, inside(x), out);
            s0 = s1;
            s1 = s2;
            g_before = g;
            g = g_after;
        }
    }
}
#endif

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

namespace {

// The row functions of the build in use, for one row at a time.
using GlowRows = void(const uint32_t*, uint32_t*, int64_t, int64_t, int32_t);
using BlurRows = void(const uint32_t*, uint32_t*, int64_t, int64_t);

// Images narrower than the block rows go pixel row by pixel row.
void glow_rows_narrow(const uint32_t* s, uint32_t* d, int64_t w, int64_t h, int32_t shift)
{
    for (int64_t y = 0; y < h; y++) glow_row_plain(s + y * w, d + y * w, w, shift);
}

void blur_rows_narrow(const uint32_t* s, uint32_t* d, int64_t w, int64_t h)
{
    for (int64_t y = 0; y < h; y++) blur_row_plain(s + y * w, d + y * w, w);
}

struct FilterRows {
    GlowRows* glow;
    BlurRows* blur;
};

// Both filters' rows as the build in use gives them: AVX-512 takes any
// width, the plain and AVX2 block rows need BLOCK_ROW_MIN pixels.
FilterRows filter_rows_in_use(int64_t w)
{
#if defined(WIDE_X86)
    if (wide_build() == WideBuild::avx512) return {glow_rows_avx512, blur_rows_avx512};
#endif
#if defined(__SSE2__)
    if (w >= BLOCK_ROW_MIN)
        return wide_build() == WideBuild::avx2 ? FilterRows{glow_rows_avx2, blur_rows_avx2}
                                               : FilterRows{glow_rows_plain, blur_rows_plain};
#endif
    (void)w;
    return {glow_rows_narrow, blur_rows_narrow};
}

// Rows up to this width are glowed into a buffer on the stack.
constexpr int64_t FUSED_ROW_MAX = 4096;

}  // namespace

void imgfx_glow(const Image* source, Image* destination, int32_t shift)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    if (!fast_pair(source, destination)) return imgfx_glow_plain(source, destination, shift);
    const int64_t w = source->width, h = source->height;
    filter_rows_in_use(w).glow(source->pixels, destination->pixels, w, h, glow_shift(shift));
}

void imgfx_blur(const Image* source, Image* destination)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    if (!fast_pair(source, destination)) return imgfx_blur_plain(source, destination);
    const int64_t w = source->width, h = source->height;
    filter_rows_in_use(w).blur(source->pixels, destination->pixels, w, h);
}

void imgfx_glow_blur(const Image* source, Image* destination, int32_t shift)
{
    if (!img_usable_as(source, imgfx_diagnostics) || !img_usable_as(destination, imgfx_diagnostics)) return;
    const int64_t w = source->width, h = source->height;
    if (!fast_pair(source, destination) || w > FUSED_ROW_MAX) {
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
    shift = glow_shift(shift);
#if defined(WIDE_X86)
    if (wide_build() == WideBuild::avx512)
        return glow_blur_rows_avx512(source->pixels, destination->pixels, w, h, shift);
#endif
    const FilterRows rows_in_use = filter_rows_in_use(w);
    GlowRows* glow = rows_in_use.glow;
    BlurRows* blur = rows_in_use.blur;
    // Both filters work along rows only: each row is glowed into a buffer
    // that stays in the first-level cache and blurred from there, so the
    // glowed frame is never written out and read back.
    alignas(64) uint32_t rows[FUSED_ROW_MAX];
    const int64_t band = std::max<int64_t>(1, FUSED_ROW_MAX / w);
    for (int64_t y = 0; y < h; y += band) {
        const int64_t n = std::min(band, h - y);
        glow(source->pixels + y * w, rows, w, n, shift);
        blur(rows, destination->pixels + y * w, w, n);
    }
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

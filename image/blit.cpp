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
#include <cstring>

#include "base/wide.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(WIDE_X86)
#include <immintrin.h>
#endif

#include "image/draw.h"
#include "image/rgb.h"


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

// Saturating byte adds give min(255, s + d) per channel; the mask clears
// the top byte, as imgfx_add_rgb does. One build per vector width.
void add_row_sse2(const uint32_t* s, uint32_t* d, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_and_si128(_mm_adds_epu8(a, b), mask));
    }
#endif
    add_row_plain(s + i, d + i, n - i);
}

#if defined(WIDE_X86)
WIDE_AVX2 void add_row_avx2(const uint32_t* s, uint32_t* d, size_t n)
{
    const __m256i mask = _mm256_set1_epi32(0x00FFFFFF);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_and_si256(_mm256_adds_epu8(a, b), mask));
    }
    add_row_plain(s + i, d + i, n - i);
}

WIDE_AVX512 void add_row_avx512(const uint32_t* s, uint32_t* d, size_t n)
{
    const __m512i mask = _mm512_set1_epi32(0x00FFFFFF);
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_si512(d + i, _mm512_and_si512(_mm512_adds_epu8(_mm512_loadu_si512(s + i), _mm512_loadu_si512(d + i)), mask));
    add_row_plain(s + i, d + i, n - i);
}
#else
void add_row_avx2(const uint32_t* s, uint32_t* d, size_t n) { add_row_sse2(s, d, n); }
void add_row_avx512(const uint32_t* s, uint32_t* d, size_t n) { add_row_sse2(s, d, n); }
#endif

// A select rather than a branch, so the loop vectorises; a skipped word is
// written back unchanged.
WIDE_BODY void key_row_body(const uint32_t* s, uint32_t* d, size_t n)
{
    for (size_t i = 0; i < n; i++) d[i] = s[i] != 0 ? s[i] : d[i];
}
WIDE_BUILDS(key_row, (const uint32_t* s, uint32_t* d, size_t n), (s, d, n))

}  // namespace

void img_blit(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
              int32_t w, int32_t h)
{
    const bool same = source && destination && source->pixels == destination->pixels;
    blit_clipped(img_diagnostics, source, destination, sx, sy, dx, dy, w, h,
                 [same](const uint32_t* s, uint32_t* d, size_t n) {
                     if (!same) {
                         std::memcpy(d, s, n * sizeof(uint32_t));   // two buffers never overlap
                         return;
                     }
                     for (size_t i = 0; i < n; i++) d[i] = s[i];
                 });
}

void img_blit_key(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
                  int32_t dy, int32_t w, int32_t h)
{
    blit_clipped(img_diagnostics, source, destination, sx, sy, dx, dy, w, h,
                 key_row);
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
                         wide_pick(add_row_sse2, add_row_avx2, add_row_avx512)(s, d, n);
                 });
}

void img_blit_add(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
                  int32_t dy, int32_t w, int32_t h)
{
    img_blit_add_as(img_diagnostics, source, destination, sx, sy, dx, dy, w, h);
}

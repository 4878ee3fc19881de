#include "image/colour.h"

#include "base/wide.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(WIDE_X86)
#include <immintrin.h>
#endif

#include "image/draw.h"
#include "image/rgb.h"


// Flat loops the compiler vectorises, one build per width (base/wide.h).
WIDE_BODY void invert_words_body(uint32_t* p, size_t n)
{
    for (size_t i = 0; i < n; i++) p[i] = ~p[i] & 0xFFFFFFu;
}
WIDE_BUILDS(invert_words, (uint32_t * p, size_t n), (p, n))

WIDE_BODY void replace_words_body(uint32_t* p, size_t n, uint32_t key, uint32_t value)
{
    for (size_t i = 0; i < n; i++) p[i] = p[i] == key ? value : p[i];
}
WIDE_BUILDS(replace_words, (uint32_t * p, size_t n, uint32_t key, uint32_t value), (p, n, key, value))

void img_invert_as(const Diagnostics& diag, Image* image)
{
    if (!img_usable_as(image, diag)) return;
    invert_words(image->pixels, img_pixel_count(image));
}

void img_invert(Image* image) { img_invert_as(img_diagnostics, image); }

void img_replace_colour(Image* image, uint32_t key, uint32_t value)
{
    if (!img_usable(image)) return;
    replace_words(image->pixels, img_pixel_count(image), key, value);
}

namespace {

// Saturating per-byte arithmetic equals the per-channel rule; the mask
// clears the top byte as the colour functions do. The words past the last
// whole vector follow the rule itself.
template <bool add> uint32_t channel_rule(uint32_t p, uint32_t colour)
{
    return add ? imgfx_add_rgb(p, colour) : imgfx_sub_rgb(p, colour);
}

template <bool add> void channel_words_plain(uint32_t* p, size_t n, uint32_t colour)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour & 0xFFFFFF)), mask = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        const __m128i v = _mm_loadu_si128(q);
        _mm_storeu_si128(q, _mm_and_si128(add ? _mm_adds_epu8(v, c) : _mm_subs_epu8(v, c), mask));
    }
#endif
    for (; i < n; i++) p[i] = channel_rule<add>(p[i], colour);
}

#if defined(WIDE_X86)
template <bool add> WIDE_AVX2 void channel_words_avx2(uint32_t* p, size_t n, uint32_t colour)
{
    const __m256i c = _mm256_set1_epi32(static_cast<int>(colour & 0xFFFFFF)), mask = _mm256_set1_epi32(0x00FFFFFF);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        const __m256i v = _mm256_loadu_si256(q);
        _mm256_storeu_si256(q, _mm256_and_si256(add ? _mm256_adds_epu8(v, c) : _mm256_subs_epu8(v, c), mask));
    }
    for (; i < n; i++) p[i] = channel_rule<add>(p[i], colour);
}

template <bool add> WIDE_AVX512 void channel_words_avx512(uint32_t* p, size_t n, uint32_t colour)
{
    const __m512i c = _mm512_set1_epi32(static_cast<int>(colour & 0xFFFFFF)), mask = _mm512_set1_epi32(0x00FFFFFF);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i v = _mm512_loadu_si512(p + i);
        _mm512_storeu_si512(p + i, _mm512_and_si512(add ? _mm512_adds_epu8(v, c) : _mm512_subs_epu8(v, c), mask));
    }
    for (; i < n; i++) p[i] = channel_rule<add>(p[i], colour);
}
#else
template <bool add> void channel_words_avx2(uint32_t* p, size_t n, uint32_t colour) { channel_words_plain<add>(p, n, colour); }
template <bool add> void channel_words_avx512(uint32_t* p, size_t n, uint32_t colour) { channel_words_plain<add>(p, n, colour); }
#endif

}  // namespace

void img_add_colour(Image* image, uint32_t colour)
{
    if (!img_usable(image)) return;
    wide_pick(channel_words_plain<true>, channel_words_avx2<true>, channel_words_avx512<true>)(
        image->pixels, img_pixel_count(image), colour);
}

void img_sub_colour(Image* image, uint32_t colour)
{
    if (!img_usable(image)) return;
    wide_pick(channel_words_plain<false>, channel_words_avx2<false>, channel_words_avx512<false>)(
        image->pixels, img_pixel_count(image), colour);
}

#include "image/colour.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/wide.h"
#include "image/draw.h"
#include "image/imgfx.h"


void img_invert_as(const Diagnostics& diag, Image* image)
{
    if (!img_usable_as(image, diag)) return;
    uint32_t* p = image->pixels;
    const size_t n = img_pixel_count(image);
    for (size_t i = 0; i < n; i++) p[i] = ~p[i] & 0xFFFFFFu;
}

void img_invert(Image* image) { img_invert_as(img_diagnostics, image); }

WIDE_LOOP static void replace_words(uint32_t* p, size_t n, uint32_t key, uint32_t value)
{
    for (size_t i = 0; i < n; i++) p[i] = p[i] == key ? value : p[i];
}

void img_replace_colour(Image* image, uint32_t key, uint32_t value)
{
    if (!img_usable(image)) return;
    replace_words(image->pixels, img_pixel_count(image), key, value);
}

// Saturating per-byte arithmetic equals the per-channel rule; the mask
// clears the top byte as the colour functions do.
template <class Bytes, class Pixel>
static void img_channel_op(Image* image, uint32_t colour, Bytes bytes, Pixel pixel)
{
    if (!img_usable(image)) return;
    uint32_t* p = image->pixels;
    const size_t n = img_pixel_count(image);
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour & 0xFFFFFF));
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, _mm_and_si128(bytes(_mm_loadu_si128(q), c), mask));
    }
#else
    (void)bytes;
#endif
    for (; i < n; i++) p[i] = pixel(p[i], colour);
}

void img_add_colour(Image* image, uint32_t colour)
{
    img_channel_op(
        image, colour, [](auto a, auto b) { return _mm_adds_epu8(a, b); },
        [](uint32_t a, uint32_t b) { return imgfx_add_rgb(a, b); });
}

void img_sub_colour(Image* image, uint32_t colour)
{
    img_channel_op(
        image, colour, [](auto a, auto b) { return _mm_subs_epu8(a, b); },
        [](uint32_t a, uint32_t b) { return imgfx_sub_rgb(a, b); });
}

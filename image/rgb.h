// The per-channel colour rules on 0x00RRGGBB words, in one place: every
// module and every fast path is held to these.
//
// Each works on the three 8-bit channels of its arguments independently;
// the top bytes of the arguments are ignored and the result's top byte is
// 0. They belong to the IMGFX module and keep its names; imgfx.h shows
// them too. Nothing here touches an image.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Per-channel sum, saturating at 255.
constexpr uint32_t imgfx_add_rgb(uint32_t a, uint32_t b)
{
    uint32_t r = ((a >> 16) & 0xFF) + ((b >> 16) & 0xFF);
    uint32_t g = ((a >> 8) & 0xFF) + ((b >> 8) & 0xFF);
    uint32_t bl = (a & 0xFF) + (b & 0xFF);
    return (r > 255 ? 255 : r) << 16 | (g > 255 ? 255 : g) << 8 | (bl > 255 ? 255 : bl);
}

// A light colour from one draw of rand() or random(): every channel 0x80 ... 0xFF.
constexpr uint32_t imgfx_light_rgb(uint32_t draw) { return (draw & 0x7F7F7Fu) + 0x808080u; }

// Per-channel difference a - b, clamped at 0.
constexpr uint32_t imgfx_sub_rgb(uint32_t a, uint32_t b)
{
    int32_t r = static_cast<int32_t>((a >> 16) & 0xFF) - static_cast<int32_t>((b >> 16) & 0xFF);
    int32_t g = static_cast<int32_t>((a >> 8) & 0xFF) - static_cast<int32_t>((b >> 8) & 0xFF);
    int32_t bl = static_cast<int32_t>(a & 0xFF) - static_cast<int32_t>(b & 0xFF);
    return static_cast<uint32_t>(r < 0 ? 0 : r) << 16 | static_cast<uint32_t>(g < 0 ? 0 : g) << 8 |
           static_cast<uint32_t>(bl < 0 ? 0 : bl);
}

// Per-channel average, rounded down.
constexpr uint32_t imgfx_mix_rgb(uint32_t a, uint32_t b)
{
    return ((((a >> 16) & 0xFF) + ((b >> 16) & 0xFF)) >> 1) << 16 |
           ((((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) >> 1) << 8 | (((a & 0xFF) + (b & 0xFF)) >> 1);
}

// Subtracts the grey level L * 0x010101, L being the low byte of level.
constexpr uint32_t imgfx_sub_grey(uint32_t a, uint32_t level)
{
    return imgfx_sub_rgb(a, (level & 0xFF) * 0x010101u);
}

// imgfx_add_rgb and imgfx_sub_rgb as one saturating byte operation on a
// lone pixel (bytes are independent, and the mask drops the top byte), for
// code that adds pixels one at a time, such as the sparse star glow; word
// for word the same results.
inline uint32_t imgfx_add_rgb_bytes(uint32_t a, uint32_t b)
{
#if defined(__SSE2__)
    const __m128i sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum)) & 0xFFFFFFu;
#else
    return imgfx_add_rgb(a, b);
#endif
}

inline uint32_t imgfx_sub_rgb_bytes(uint32_t a, uint32_t b)
{
#if defined(__SSE2__)
    const __m128i diff = _mm_subs_epu8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(diff)) & 0xFFFFFFu;
#else
    return imgfx_sub_rgb(a, b);
#endif
}

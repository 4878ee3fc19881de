// PIXCOPY: one frame into the pixel layout of an X server's image.
//
// The frame's words are 0x00RRGGBB, the layout of a 24-bit TrueColor image
// in 32-bit units; a server with that layout (and our byte order) takes them
// as they are, with a plain copy. Any other TrueColor layout of 16 or 32
// bits per pixel gets each pixel converted to its channel masks. Either way
// the frame can be scaled up, each pixel an N x N block (nearest neighbour).
// Knows nothing of X itself: the display module fills the layout from its
// transfer image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/img.h"
#include "platform/xdpy.h"

// A frame scales as far as the display zooms.
constexpr int32_t PIXCOPY_MAX_SCALE = XDPY_MAX_ZOOM;

struct PixelLayout {
    int32_t bytes_per_pixel;   // 2 or 4
    uint32_t red_mask;         // where each channel's bits go in a pixel
    uint32_t green_mask;
    uint32_t blue_mask;
    bool swap_bytes;           // the server's byte order is not ours
    // Made by pixcopy_layout: each channel's 8 bits placed in its mask.
    uint32_t red_table[256];
    uint32_t green_table[256];
    uint32_t blue_table[256];
};

// Fills the layout's tables; false when it cannot be served (another pixel
// size, or a mask that is empty or not one run of bits).
bool pixcopy_layout(PixelLayout* layout, int32_t bytes_per_pixel, uint32_t red_mask, uint32_t green_mask,
                    uint32_t blue_mask, bool swap_bytes);

// Whether the layout takes the frame's words unchanged.
bool pixcopy_is_straight(const PixelLayout* layout);

// Writes the frame scaled by `scale` (1 .. PIXCOPY_MAX_SCALE) into `out`, rows
// `stride` bytes apart: frame->width * scale pixels by frame->height * scale
// rows. The caller sizes `out` for that.
void pixcopy_frame(const Image* frame, const PixelLayout* layout, int32_t scale, uint8_t* out, size_t stride);

// One pixel as the layout writes it (the tests' reference).
uint32_t pixcopy_pixel(const PixelLayout* layout, uint32_t rgb);

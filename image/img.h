// IMG: the one picture type of the system.
//
// An Image is a row-major buffer of 32-bit words 0x00RRGGBB with no gap
// between rows: exactly the layout of a 24-bit TrueColor X image stored in
// 32-bit units, so the display copies it to the window without conversion.
// The whole word 0 is the transparent colour of the keyed blits.
//
// This unit holds the record, sizing, single-pixel access and the flat
// whole-image fill, copy and clone. Pictures in and out (PNM), drawing,
// blits and the colour effects of the IMG module live in their own units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/diag.h"

struct Image {
    int32_t x;          // placement used by img_blit_at; 0 in a new image
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t* pixels;   // width * height words, owned; pixel (px, py) at px + py * width
};

extern Diagnostics img_diagnostics;   // "IMG error"

Image* img_new();                                   // black 16 x 16 at (0, 0)
void img_resize(Image* image, int32_t width, int32_t height);   // clears to black
void img_destroy(Image** image);
Image* img_clone(const Image* image);               // same pixels, placement (0, 0)
void img_copy(const Image* source, Image* destination);
void img_fill(Image* image, uint32_t colour);
uint32_t img_get_pixel(const Image* image, int32_t px, int32_t py);
void img_put_pixel(Image* image, int32_t px, int32_t py, uint32_t colour);

// Number of words in the buffer, as a size for flat loops.
inline size_t img_pixel_count(const Image* image)
{
    return static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
}

// n words from one buffer into another that does not overlap it, through
// the wide copy: the frame-size copies take it rather than memcpy, whose
// choice of instruction is slow on some processors.
void img_copy_words(const uint32_t* source, uint32_t* destination, size_t n);
// The same words for a destination that the program does not read again (a
// frame handed to another process): past the caches where the processor can.
void img_copy_words_out(const uint32_t* source, uint32_t* destination, size_t n);

// True when the image can be operated on; reports "IMG error" otherwise.
bool img_usable(const Image* image);

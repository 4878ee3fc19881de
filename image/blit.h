// IMG blits: rectangles of pixels from one image into another.
//
// All four share one clipping routine: source pixel (sx + i, sy + j) lands
// on destination pixel (dx + i, dy + j) for 0 <= i < w, 0 <= j < h, and only
// the offsets where both pixels lie inside their images are processed. The
// clipping is done once per call; the inner loop runs over contiguous words.
// The whole word 0 is transparent to the keyed blits (0x01000000 is opaque).
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"

// d = s.
void img_blit(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
              int32_t dy, int32_t w, int32_t h);
// d = s unless the word s is 0.
void img_blit_key(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
                  int32_t dy, int32_t w, int32_t h);
// The whole source, keyed, with its corner at the source's placement (x, y).
void img_blit_at(const Image* source, Image* destination);
// d = imgfx_add_rgb(s, d): per channel saturating sum, top byte 0.
void img_blit_add(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
                  int32_t dy, int32_t w, int32_t h);

// img_blit_add reporting through diag; IMGFX's copy shares it.
void img_blit_add_as(const Diagnostics& diag, const Image* source, Image* destination, int32_t sx,
                     int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h);

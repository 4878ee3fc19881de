// IMGFX: the image effects module: the gradient line, the horizontal glow
// and blur, the edge map, and the module's copies of some IMG operations.
// Its per-channel colour rules (imgfx_add_rgb and the like) live in rgb.h,
// included here for the module's users.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"
#include "image/rgb.h"

extern Diagnostics imgfx_diagnostics;   // "IMGFX error"

// Image effects. A null image, or one without pixels, reports "IMGFX error"
// and changes nothing. The run, rectangle, blit and invert below behave
// exactly as their IMG namesakes (they share the code) and report as IMGFX.

// A line walked as img_line, coloured from colour1 at (x1, y1) towards
// colour2: per-channel 16.16 accumulators stepping by the truncated
// difference / steps, so the last point may fall one short of colour2. Both
// ends on one point plot imgfx_mix_rgb(colour1, colour2).
void imgfx_gradient_line(Image* image, int32_t x1, int32_t y1, uint32_t colour1, int32_t x2,
                         int32_t y2, uint32_t colour2);
void imgfx_vline(Image* image, int32_t x, int32_t y1, int32_t y2, uint32_t colour);
void imgfx_fill_rect(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
void imgfx_blit_add(const Image* source, Image* destination, int32_t sx, int32_t sy, int32_t dx,
                    int32_t dy, int32_t w, int32_t h);
void imgfx_invert(Image* image);

// Horizontal glow: per channel M + (L >> shift) + (R >> shift), saturated at
// 255 (a shift above 8 acts as 8, a negative one as 0);
// neighbours outside the image count as black. Source and destination
// are different images; the destination is written at the source's
// coordinates (writes outside it are dropped).
void imgfx_glow(const Image* source, Image* destination, int32_t shift);
// Horizontal blur: per channel (A + B + D + E + 4 M) >> 3 over the pixels at
// -2, -1, 0, +1, +2 of the row; outside pixels count as black.
void imgfx_blur(const Image* source, Image* destination);
// imgfx_blur of imgfx_glow of the source, word for word, without the glowed
// image in between: the display's glare and blur when both are on. Source
// and destination as for the two filters.
void imgfx_glow_blur(const Image* source, Image* destination, int32_t shift);
// New image of the same size: for each inner pixel, per channel the clamped
// sum of |N - M| over seven neighbours (right, above, below and the four
// diagonals; not the left one). The border stays black. Null on refusal.
Image* imgfx_edges(const Image* image);

// The per-pixel glow and blur in their documented order through
// img_get_pixel / img_put_pixel: the reference the whole-image paths match,
// and the path taken for an image onto itself or images of other sizes.
void imgfx_glow_plain(const Image* source, Image* destination, int32_t shift);
void imgfx_blur_plain(const Image* source, Image* destination);

// The IMG module's in-place colour operations over whole images.
//
// Each pixel's new value depends only on its old value; the channel results
// equal the IMGFX colour functions word for word (top byte 0). They run on
// the full screen every frame while fading, so the loops are flat, with a
// build per vector width (base/wide.h).
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"

void img_invert(Image* image);                                   // (NOT p) & 0xFFFFFF
void img_replace_colour(Image* image, uint32_t key, uint32_t value);
void img_add_colour(Image* image, uint32_t colour);              // per channel, saturating
void img_sub_colour(Image* image, uint32_t colour);              // per channel, clamped at 0

// img_invert reporting through diag; IMGFX's copy shares it.
void img_invert_as(const Diagnostics& diag, Image* image);

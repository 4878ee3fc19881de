// The IMG module's in-place colour operations over whole images.
//
// Each pixel's new value depends only on its old value; channel results go
// through the IMGFX colour functions, so the top byte of the result is 0.
#pragma once

#include <cstdint>

#include "image/img.h"

void img_invert(Image* image);                                   // (NOT p) & 0xFFFFFF
void img_replace_colour(Image* image, uint32_t key, uint32_t value);
void img_add_colour(Image* image, uint32_t colour);              // per channel, saturating
void img_sub_colour(Image* image, uint32_t colour);              // per channel, clamped at 0

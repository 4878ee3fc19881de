/*
 * Changes whole images in place. An operation first checks the image, then passes its buffer as
 * one run of words to the loop its table holds for the build in use. Rows play no part, because
 * the buffer has no gaps between them.
 */
#include "image/colour.h"

#include "image/draw.h"
#include "image/rgb.h"

#define WIDE_LOOPS "image/colour_loops.inc"
#include "base/wide_builds.h"

namespace {
using Words = void(uint32_t*, size_t);
using ColourWords = void(uint32_t*, size_t, uint32_t);
using ReplaceWords = void(uint32_t*, size_t, uint32_t, uint32_t);
constexpr WideTable<Words> invert_table = WIDE_TABLE(invert_words);
constexpr WideTable<ReplaceWords> replace_table = WIDE_TABLE(replace_words);
constexpr WideTable<ColourWords> add_table = WIDE_TABLE(add_words);
constexpr WideTable<ColourWords> sub_table = WIDE_TABLE(sub_words);
}  // namespace

void img_invert_as(const Diagnostics& diag, Image* image)
{
    // The check has to come first: img_pixel_count reads the sides without testing for a null
    // image.
    if (!img_usable_as(image, diag)) return;
    invert_table.in_use()(image->pixels, img_pixel_count(image));
}

void img_invert(Image* image) { img_invert_as(img_diagnostics, image); }

void img_replace_colour(Image* image, uint32_t key, uint32_t value)
{
    if (!img_usable(image)) return;
    // Words equal to key become value, the top byte included in the comparison.
    replace_table.in_use()(image->pixels, img_pixel_count(image), key, value);
}

void img_add_colour(Image* image, uint32_t colour)
{
    if (!img_usable(image)) return;
    add_table.in_use()(image->pixels, img_pixel_count(image), colour);
}

void img_sub_colour(Image* image, uint32_t colour)
{
    if (!img_usable(image)) return;
    sub_table.in_use()(image->pixels, img_pixel_count(image), colour);
}

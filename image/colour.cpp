#include "image/colour.h"

#include "image/imgfx.h"

void img_invert(Image* image)
{
    if (!img_usable(image)) return;
    uint32_t* p = image->pixels;
    const size_t n = img_pixel_count(image);
    for (size_t i = 0; i < n; i++) p[i] = ~p[i] & 0xFFFFFFu;
}

void img_replace_colour(Image* image, uint32_t key, uint32_t value)
{
    if (!img_usable(image)) return;
    uint32_t* p = image->pixels;
    const size_t n = img_pixel_count(image);
    for (size_t i = 0; i < n; i++)
        if (p[i] == key) p[i] = value;
}

void img_add_colour(Image* image, uint32_t colour)
{
    if (!img_usable(image)) return;
    uint32_t* p = image->pixels;
    const size_t n = img_pixel_count(image);
    for (size_t i = 0; i < n; i++) p[i] = imgfx_add_rgb(p[i], colour);
}

void img_sub_colour(Image* image, uint32_t colour)
{
    if (!img_usable(image)) return;
    uint32_t* p = image->pixels;
    const size_t n = img_pixel_count(image);
    for (size_t i = 0; i < n; i++) p[i] = imgfx_sub_rgb(p[i], colour);
}

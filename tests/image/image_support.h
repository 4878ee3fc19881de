// Test helpers for the image tests: sized images that free themselves, the
// set of pixels holding a colour, and random pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "image/img.h"

struct ImageDeleter {
    void operator()(Image* image) const { img_destroy(&image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

inline ImagePtr sized_image(int32_t width, int32_t height, uint32_t fill = 0)
{
    Image* image = img_new();
    img_resize(image, width, height);
    img_fill(image, fill);
    return ImagePtr(image);
}

using Points = std::set<std::pair<int32_t, int32_t>>;

inline Points pixels_of(const Image* image, uint32_t colour)
{
    Points points;
    for (int32_t y = 0; y < image->height; y++)
        for (int32_t x = 0; x < image->width; x++)
            if (img_get_pixel(image, x, y) == colour) points.insert({x, y});
    return points;
}

// Random words, top bytes included, so that fast paths meet every bit.
inline ImagePtr random_image(int32_t width, int32_t height, uint32_t seed)
{
    ImagePtr image = sized_image(width, height);
    std::mt19937 gen(seed);
    for (size_t i = 0; i < img_pixel_count(image.get()); i++) image->pixels[i] = gen();
    return image;
}

inline bool same_pixels(const Image* a, const Image* b)
{
    if (a->width != b->width || a->height != b->height) return false;
    for (size_t i = 0; i < img_pixel_count(a); i++)
        if (a->pixels[i] != b->pixels[i]) return false;
    return true;
}

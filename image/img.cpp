/*
 * Creates, resizes, copies and frees images, and gives checked access to single pixels. The record
 * comes from calloc and its pixels from the huge-page pool, so each goes back through its own free
 * function. A null pixel pointer marks an image as unusable, and img_usable turns it away until a
 * resize succeeds.
 */
#include "image/img.h"

#include <cstdlib>

#include "base/hugepool.h"

#define WIDE_LOOPS "image/img_loops.inc"
#include "base/wide_builds.h"

Diagnostics img_diagnostics = {"IMG error", false};

namespace {
using FillWords = void(uint32_t*, size_t, uint32_t);
using CopyWords = void(const uint32_t*, uint32_t*, size_t);
constexpr WideTable<FillWords> fill_table = WIDE_TABLE(fill_words);
constexpr WideTable<CopyWords> copy_table = WIDE_TABLE(copy_words);
constexpr WideTable<CopyWords> copy_out_table = WIDE_TABLE(copy_words_out);
}  // namespace

void img_copy_words(const uint32_t* source, uint32_t* destination, size_t n)
{
    copy_table.in_use()(source, destination, n);
}

void img_copy_words_out(const uint32_t* source, uint32_t* destination, size_t n)
{
    copy_out_table.in_use()(source, destination, n);
}

bool img_usable(const Image* image)
{
    if (image && image->pixels) return true;
    diag_report(img_diagnostics);
    return false;
}

// A zeroed buffer of width * height words. A 0 x 0 image still gets a
// (one-word) buffer so that it counts as having pixels.
static uint32_t* img_allocate(int32_t width, int32_t height)
{
    // Tested before the casts, which would turn -1 into an enormous size.
    if (width < 0 || height < 0) return nullptr;
    const size_t words = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Big images live in huge pages. The product cannot overflow: both
    // sides are below 2^31.
    return static_cast<uint32_t*>(hugepool_buffer((words ? words : 1) * sizeof(uint32_t)));
}

Image* img_new()
{
    Image* image = static_cast<Image*>(std::calloc(1, sizeof(Image)));
    if (image) image->pixels = img_allocate(16, 16);
    // If the record exists here, its pixels are null, so only the record needs freeing; free
    // accepts null.
    if (!image || !image->pixels) {
        std::free(image);
        diag_report(img_diagnostics);
        return nullptr;
    }
    image->width = 16;
    image->height = 16;
    return image;
}

void img_resize(Image* image, int32_t width, int32_t height)
{
    if (!image) {
        diag_report(img_diagnostics);
        return;
    }
    // The old buffer goes first, even when the size is unchanged, so earlier copies of the pixels
    // pointer become invalid.
    hugepool_free(image->pixels);
    image->pixels = img_allocate(width, height);
    // The sides are stored even if the allocation failed; callers must test pixels, as imgfx_edges
    // does.
    image->width = width;
    image->height = height;
    if (!image->pixels) diag_report(img_diagnostics);
}

void img_destroy(Image** image)
{
    if (!image || !*image) {
        diag_report(img_diagnostics);
        return;
    }
    // The pixels are reached through the record, so they are released before it.
    hugepool_free((*image)->pixels);
    std::free(*image);
    *image = nullptr;
}

Image* img_clone(const Image* image)
{
    if (!img_usable(image)) return nullptr;
    Image* clone = static_cast<Image*>(std::calloc(1, sizeof(Image)));
    if (clone) clone->pixels = img_allocate(image->width, image->height);
    if (!clone || !clone->pixels) {
        // No diag_report here, unlike img_new: imgfx_glow_blur reports a null clone through its
        // own line.
        std::free(clone);
        return nullptr;
    }
    clone->width = image->width;
    clone->height = image->height;
    img_copy_words(image->pixels, clone->pixels, img_pixel_count(image));
    return clone;
}

void img_copy(const Image* source, Image* destination)
{
    if (!img_usable(source) || !img_usable(destination)) return;
    if (source->width != destination->width || source->height != destination->height) {
        diag_report(img_diagnostics);
        return;
    }
    // img_copy_words needs buffers that do not overlap.
    if (source == destination) return;
    img_copy_words(source->pixels, destination->pixels, img_pixel_count(source));
}

void img_fill(Image* image, uint32_t colour)
{
    if (!img_usable(image)) return;
    fill_table.in_use()(image->pixels, img_pixel_count(image), colour);
}

uint32_t img_get_pixel(const Image* image, int32_t px, int32_t py)
{
    if (!img_usable(image)) return 0;
    // Reading outside gives black, which the plain glow and blur rely on for neighbours past the
    // edge.
    if (px < 0 || py < 0 || px >= image->width || py >= image->height) return 0;
    // In a 16-wide image, (3, 2) is word 3 + 2 * 16 = 35.
    return image->pixels[static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(image->width)];
}

void img_put_pixel(Image* image, int32_t px, int32_t py, uint32_t colour)
{
    if (!img_usable(image)) return;
    // Points outside are dropped without a report; the outlines and lines in draw.cpp use this as
    // their clipping.
    if (px < 0 || py < 0 || px >= image->width || py >= image->height) return;
    image->pixels[static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(image->width)] = colour;
}

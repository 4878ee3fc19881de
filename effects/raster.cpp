/*
 * Keeps a cyclic list of colours with a 16.16 position in it, and paints an image from it with one
 * list entry per row or per column. raster_set_count allocates the list and raster_advance moves
 * the position. Both draws read through raster_colour and change nothing in the raster, so the
 * bars stand still unless the caller advances between draws. A raster without a list is reported
 * and left alone by the clear, advance and draw functions.
 */
#include "effects/raster.h"

#include <algorithm>
#include <cstdlib>

Diagnostics raster_diagnostics = {"RASTER error", false};

static bool raster_usable(const Raster* raster)
{
    if (raster && raster->colours && raster->count > 0) return true;
    diag_report(raster_diagnostics);
    return false;
}

// List entry for a line at `line` from the top (or the left).
static uint32_t raster_colour(const Raster* raster, int32_t line)
{
    const int64_t index = (static_cast<int64_t>(raster->position >> 16) + line) % raster->count;
    return raster->colours[index < 0 ? index + raster->count : index];
}

Raster* raster_new()
{
    Raster* raster = static_cast<Raster*>(std::calloc(1, sizeof(Raster)));
    // The struct is zeroed, so raster_set_count frees a null list here, which does nothing.
    if (raster) raster_set_count(raster, 256);
    if (!raster || !raster->colours) {
        raster_free(&raster);
        diag_report(raster_diagnostics);
        return nullptr;
    }
    // From 1 entry to just under 17 entries per advance, forwards.
    raster->speed = rand() % 0xFFFFF + 0x10000;
    return raster;
}

void raster_free(Raster** raster)
{
    if (!raster || !*raster) return;
    std::free((*raster)->colours);
    std::free(*raster);
    *raster = nullptr;
}

void raster_set_count(Raster* raster, int32_t count)
{
    if (!raster || count < 1 || count > RASTER_MAX_COUNT) return diag_report(raster_diagnostics);
    std::free(raster->colours);
    // The old list is already gone, so a failed allocation leaves count 0, which raster_usable
    // rejects.
    raster->colours = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint32_t)));
    raster->count = raster->colours ? count : 0;
    raster->position = 0;
    if (!raster->colours) diag_report(raster_diagnostics);
}

void raster_clear(Raster* raster)
{
    if (!raster_usable(raster)) return;
    std::fill_n(raster->colours, raster->count, 0u);
}

void raster_advance(Raster* raster)
{
    if (!raster_usable(raster)) return;
    // At count 32767 the span is 2147418112, so even a position equal to it fits int32_t.
    const int64_t span = static_cast<int64_t>(raster->count) * 65536;
    int64_t position = static_cast<int64_t>(raster->position) + raster->speed;
    if (position >= span)
        position %= span;
    else if (position < 0)
        position = position % span + span;   // exactly -span gives span, read as index 0
    raster->position = static_cast<int32_t>(position);
}

void raster_draw_rows(const Raster* raster, Image* image)
{
    if (!raster_usable(raster)) return;
    if (!image || !image->pixels) return diag_report(raster_diagnostics);
    for (int32_t y = 0; y < image->height; y++)
        std::fill_n(image->pixels + static_cast<size_t>(y) * static_cast<size_t>(image->width), image->width,
                    raster_colour(raster, y));
}

void raster_draw_columns(const Raster* raster, Image* image)
{
    if (!raster_usable(raster)) return;
    if (!image || !image->pixels) return diag_report(raster_diagnostics);
    for (int32_t y = 0; y < image->height; y++)
        for (int32_t x = 0; x < image->width; x++)
            image->pixels[static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x)] =
                raster_colour(raster, x);
}

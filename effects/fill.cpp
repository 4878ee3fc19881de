// FILL: a progressive flood fill with dithered, colour-changing generations;
// the seed search and the rainbow colour cycling of a finished picture.
#include "effects/fill.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "effects/rainbow.h"
#include "image/imgfx.h"

Diagnostics fill_diagnostics = {"FILL error", false};

FloodFill* fill_new()
{
    FloodFill* fill = static_cast<FloodFill*>(std::calloc(1, sizeof(FloodFill)));
    if (!fill) {
        diag_report(fill_diagnostics);
        return nullptr;
    }
    fill->colour_step = 0x010101;
    return fill;
}

// A front made with 8-byte points, or emptied when it exists already.
static bool fill_ready_front(Array** front)
{
    if (!*front) {
        *front = array_new();
        if (!*front) return false;
        array_set_size(*front, sizeof(FillPoint));
        if (!(*front)->data) {
            array_destroy(front);
            return false;
        }
    } else {
        array_clear(*front);
    }
    return true;
}

void fill_start(FloodFill* fill, int32_t x, int32_t y, uint32_t colour)
{
    if (!fill || !fill->canvas || !fill->canvas->pixels) {
        diag_report(fill_diagnostics);
        return;
    }
    fill->mode = 'f';
    fill->target_colour = img_get_pixel(fill->canvas, x, y);
    fill->fill_colour = colour;
    if (!fill_ready_front(&fill->front) || !fill_ready_front(&fill->next_front)) {
        diag_report(fill_diagnostics);
        return;
    }
    const FillPoint seed = {x, y};
    array_push(fill->front, &seed);
}

namespace {

uint32_t rainbow_colour(const FloodFill* fill)
{
    // 64 bits and a non-negative remainder: any step and count give an index.
    int64_t index = (int64_t{fill->colour_step} * fill->generation) % RAINBOW_SIZE;
    if (index < 0) index += RAINBOW_SIZE;
    return RAINBOW_TABLE[static_cast<size_t>(index)];
}

uint32_t drift_colour(const FloodFill* fill)
{
    static constexpr uint32_t CHANNEL[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    const uint32_t part = static_cast<uint32_t>(fill->colour_step) & CHANNEL[fill->generation % 3];
    return fill->colour_step >= 0 ? imgfx_add_rgb(fill->fill_colour, part)
                                  : imgfx_sub_rgb(fill->fill_colour, part);
}

// One dithered generation; next_colour picks the paint of this generation.
template <class NextColour>
int32_t fill_step_dithered(FloodFill* fill, NextColour next_colour)
{
    if (!fill || !fill->canvas || !fill->canvas->pixels || !fill->front || !fill->next_front ||
        fill->mode != 'a') {
        diag_report(fill_diagnostics);
        return 0;
    }
    // Painting the target colour (or the transparent 0) would never leave
    // the region: such a fill ends here.
    if (fill->fill_colour == fill->target_colour || fill->fill_colour == 0) {
        array_clear(fill->front);
        array_clear(fill->next_front);
        return 0;
    }
    Image* canvas = fill->canvas;
    fill->clip_left = 0;
    fill->clip_top = 0;
    fill->clip_right = canvas->width;
    fill->clip_bottom = canvas->height;
    if (fill->front->count == 0 && fill->next_front->count == 0) return 0;

    fill->fill_colour = next_colour(fill);
    const uint32_t target = fill->target_colour;
    const uint32_t paint = fill->fill_colour;
    auto queue = [&](int32_t x, int32_t y) {
        if (x < fill->clip_left || x >= fill->clip_right || y < fill->clip_top || y >= fill->clip_bottom)
            return;
        if (canvas->pixels[x + y * canvas->width] != target) return;
        const FillPoint p = {x, y};
        array_push(fill->next_front, &p);
    };
    Array* front = fill->front;
    while (front->count > 0) {
        FillPoint p;
        array_get(front, &p, front->count - 1);
        array_remove(front, front->count - 1);
        if (img_get_pixel(canvas, p.x, p.y) != target) continue;
        if ((rand() & 1) == 0) {
            array_push(fill->next_front, &p);   // waits one generation
            continue;
        }
        img_put_pixel(canvas, p.x, p.y, paint);
        queue(p.x + 1, p.y);
        queue(p.x, p.y + 1);
        queue(p.x - 1, p.y);
        queue(p.x, p.y - 1);
    }
    std::swap(fill->front, fill->next_front);
    fill->generation++;
    return fill->front->count;
}

}  // namespace

int32_t fill_step_rainbow(FloodFill* fill) { return fill_step_dithered(fill, rainbow_colour); }

int32_t fill_step_drift(FloodFill* fill) { return fill_step_dithered(fill, drift_colour); }

void fill_free(FloodFill** fill)
{
    if (!fill || !*fill) {
        diag_report(fill_diagnostics);
        return;
    }
    if ((*fill)->front) array_destroy(&(*fill)->front);
    if ((*fill)->next_front) array_destroy(&(*fill)->next_front);
    std::free(*fill);
    *fill = nullptr;
}

bool fill_find_seed(const Image* image, uint32_t colour, int32_t x, int32_t y, int32_t* found_x,
                    int32_t* found_y)
{
    if (!image || !image->pixels || !found_x || !found_y || x < 0 || y < 0 || x >= image->width ||
        y >= image->height) {
        diag_report(fill_diagnostics);
        return false;
    }
    const size_t total = img_pixel_count(image);
    const size_t start = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(image->width);
    // Two flat runs: from the start to the end, then from (0, 0) to the start.
    const uint32_t* begin = image->pixels;
    const uint32_t* hit = std::find(begin + start, begin + total, colour);
    if (hit == begin + total) {
        hit = std::find(begin, begin + start, colour);
        if (hit == begin + start) return false;
    }
    const size_t at = static_cast<size_t>(hit - begin);
    *found_x = static_cast<int32_t>(at % static_cast<size_t>(image->width));
    *found_y = static_cast<int32_t>(at / static_cast<size_t>(image->width));
    return true;
}

namespace {

struct RainbowEntry {
    uint32_t colour;
    uint32_t index;   // EMPTY marks a free slot
};

constexpr uint32_t EMPTY = 0xFFFFFFFFu;
constexpr uint32_t SLOT_BITS = 12;   // 4096 slots for 1536 colours: short probes

uint32_t slot_of(uint32_t colour) { return (colour * 2654435761u) >> (32 - SLOT_BITS); }

// The rainbow as an open-addressed hash of colour to its highest index, so a
// lookup is one or two probes instead of a walk of 1536 entries.
const std::array<RainbowEntry, 1u << SLOT_BITS>& rainbow_by_colour()
{
    static std::array<RainbowEntry, 1u << SLOT_BITS> table;
    static bool built = false;
    if (!built) {
        table.fill({0, EMPTY});
        for (int32_t i = 0; i < RAINBOW_SIZE; i++) {
            const uint32_t colour = RAINBOW_TABLE[static_cast<size_t>(i)];
            uint32_t slot = slot_of(colour);
            while (table[slot].index != EMPTY && table[slot].colour != colour) slot = (slot + 1) & (table.size() - 1);
            table[slot] = {colour, static_cast<uint32_t>(i)};   // a later index of the same colour wins
        }
        built = true;
    }
    return table;
}

uint32_t rainbow_lookup(const std::array<RainbowEntry, 1u << SLOT_BITS>& table, uint32_t colour)
{
    for (uint32_t slot = slot_of(colour);; slot = (slot + 1) & (table.size() - 1)) {
        if (table[slot].index == EMPTY) return 0;
        if (table[slot].colour == colour) return table[slot].index;
    }
}

}  // namespace

Image* fill_rainbow_index(const Image* image)
{
    if (!image || !image->pixels) {
        diag_report(fill_diagnostics);
        return nullptr;
    }
    Image* index = img_clone(image);
    if (!index || !index->pixels) {
        if (index) img_destroy(&index);
        diag_report(fill_diagnostics);
        return nullptr;
    }
    const auto& table = rainbow_by_colour();
    uint32_t* pixels = index->pixels;
    const size_t total = img_pixel_count(index);
    // Neighbours mostly share a colour: remember the last lookup.
    uint32_t last_colour = 0, last_index = 0;
    bool have_last = false;
    for (size_t i = 0; i < total; i++) {
        const uint32_t colour = pixels[i];
        if (!have_last || colour != last_colour) {
            last_index = rainbow_lookup(table, colour);
            last_colour = colour;
            have_last = true;
        }
        pixels[i] = last_index;
    }
    return index;
}

void fill_cycle_colours(Image* index, Image* image, int32_t shift)
{
    if (!index || !index->pixels || !image || !image->pixels || index->width != image->width ||
        index->height != image->height) {
        diag_report(fill_diagnostics);
        return;
    }
    // The shift reduced once to 0 .. 1535 keeps every sum non-negative.
    const uint32_t step = static_cast<uint32_t>(((shift % RAINBOW_SIZE) + RAINBOW_SIZE) % RAINBOW_SIZE);
    const size_t total = img_pixel_count(image);
    constexpr uint32_t size = RAINBOW_SIZE;
    for (size_t i = 0; i < total; i++) {
        // Indices are below the size after the first use: a compare then
        // spares the two divisions.
        const uint32_t v = index->pixels[i];
        uint32_t moved = (v < size ? v : v % size) + step;
        if (moved >= size) moved -= size;
        index->pixels[i] = moved;
        image->pixels[i] = RAINBOW_TABLE[moved];
    }
}

// SAMDRAW: waveform, marker and peak bars. See samdraw.h.
#include "audio/samdraw.h"

#include <cstdlib>

#include "image/imgfx.h"

Diagnostics samdraw_diagnostics = {"SAMDRAW error.", false};

namespace {

// The Sample to draw, or null (reported) when any link is missing.
const Sample* samdraw_sample(const SamDraw* draw)
{
    if (draw && draw->source && draw->source->sample && draw->image && draw->image->pixels)
        return draw->source->sample;
    diag_report(samdraw_diagnostics);
    return nullptr;
}

void clamp_range(SamDraw* draw, int32_t count)
{
    if (draw->first < 0) draw->first = 0;
    if (draw->last >= count) draw->last = count - 1;
}

// The bar of one element: from the middle row, scaled so full scale reaches an edge.
void bar(SamDraw* draw, int32_t column, int32_t value, uint32_t colour)
{
    const int32_t h2 = draw->image->height >> 1;
    const int64_t reach = (int64_t{value} * h2) >> 15;
    const int64_t end = h2 + reach;
    // Far ends are clipped by the line itself; only keep them in 32 bits.
    const int32_t to = static_cast<int32_t>(end > INT32_MAX ? INT32_MAX : (end < INT32_MIN ? INT32_MIN : end));
    imgfx_vline(draw->image, column, h2, to, colour);
}

int32_t column_of(int64_t index, int32_t width, int32_t count)
{
    return static_cast<int32_t>(index * width / count);
}

}  // namespace

SamDraw* samdraw_new()
{
    SamDraw* draw = static_cast<SamDraw*>(std::calloc(1, sizeof(SamDraw)));
    // As every creator: null when memory runs out, and the caller goes on without.
    if (!draw) {
        diag_report(samdraw_diagnostics);
        return nullptr;
    }
    draw->background = 0x808080;
    draw->wave_colour = 0xFFFFFF;
    draw->marker_colour = 0;
    return draw;
}

void samdraw_free(SamDraw** draw)
{
    if (!draw || !*draw) return diag_report(samdraw_diagnostics);
    std::free(*draw);
    *draw = nullptr;
}

void samdraw_wave(SamDraw* draw)
{
    const Sample* sample = samdraw_sample(draw);
    if (!sample) return;
    Image* image = draw->image;
    imgfx_fill_rect(image, 0, 0, image->width, image->height, draw->background);
    clamp_range(draw, sample->count);
    if (draw->first > draw->last) {
        const int32_t t = draw->first;
        draw->first = draw->last;
        draw->last = t;
        // A reversed range can bring an unclamped end inside after the swap
        // (first past the end, last below 0): clamp once more.
        clamp_range(draw, sample->count);
    }
    // An empty Sample leaves the range -1 .. 0 with nothing in it to show.
    if (sample->count == 0) return;
    const int32_t w = image->width;
    const int64_t span = int64_t{draw->last} - draw->first;
    // 16.16 step; a range wider than the image keeps only the whole part.
    const int64_t step = span > w ? (span / w) << 16 : (span << 16) / w;
    int64_t position = 0;
    for (int32_t x = 0; x < w; x++, position += step) {
        const int64_t index = draw->first + (position >> 16);
        if (index > draw->last) break;
        bar(draw, x, sample->items[index], draw->wave_colour);
    }
}

void samdraw_marker(SamDraw* draw)
{
    const Sample* sample = samdraw_sample(draw);
    if (!sample) return;
    if (sample->count == 0) return diag_report(samdraw_diagnostics);
    const int32_t x = column_of(draw->source->position, draw->image->width, sample->count);
    imgfx_vline(draw->image, x, 0, draw->image->height - 1, draw->marker_colour);
}

void samdraw_peaks(SamDraw* draw)
{
    const Sample* sample = samdraw_sample(draw);
    if (!sample) return;
    clamp_range(draw, sample->count);
    if (sample->count == 0) return;
    const int32_t width = draw->image->width;
    int32_t high = 0, low = 0;
    sample_arg_extremes(sample, &high, &low);
    bar(draw, column_of(high, width, sample->count), sample->items[high], draw->marker_colour);
    bar(draw, column_of(low, width, sample->count), sample->items[low], draw->marker_colour);
}

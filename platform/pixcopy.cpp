#include "platform/pixcopy.h"

#include <bit>
#include <cstring>

namespace {

// A channel's 8 bits placed in a mask of up to 32 bits: the top bits when
// the mask is narrower, the bits repeated when it is wider.
bool channel_table(uint32_t mask, uint32_t* table)
{
    if (mask == 0) return false;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    if (std::countr_one(mask >> shift) != width) return false;   // not one run
    for (uint32_t c = 0; c < 256; c++) {
        // The channel's bits repeated until the mask is full, cut to fit.
        uint64_t value = 0;
        int have = 0;
        for (; have < width; have += 8) value = (value << 8) | c;
        table[c] = static_cast<uint32_t>((value >> (have - width)) << shift);
    }
    return true;
}

template <typename Word>
Word convert(const PixelLayout* layout, uint32_t p)
{
    const uint32_t v = layout->red_table[(p >> 16) & 0xFF] | layout->green_table[(p >> 8) & 0xFF] |
                       layout->blue_table[p & 0xFF];
    if constexpr (sizeof(Word) == 2) {
        const uint16_t w = static_cast<uint16_t>(v);
        return layout->swap_bytes ? static_cast<uint16_t>((w >> 8) | (w << 8)) : w;
    } else {
        return layout->swap_bytes ? __builtin_bswap32(v) : v;
    }
}

// One source row into one output row, each pixel `Scale` times.
template <typename Word, int Scale, bool Straight>
void expand_row(const uint32_t* in, int32_t width, const PixelLayout* layout, Word* out)
{
    for (int32_t x = 0; x < width; x++) {
        Word w;
        if constexpr (Straight)
            w = in[x];
        else
            w = convert<Word>(layout, in[x]);
        for (int k = 0; k < Scale; k++) out[x * Scale + k] = w;
    }
}

template <typename Word, bool Straight>
void expand_row_any(const uint32_t* in, int32_t width, const PixelLayout* layout, int32_t scale, Word* out)
{
    switch (scale) {
    case 1: expand_row<Word, 1, Straight>(in, width, layout, out); break;
    case 2: expand_row<Word, 2, Straight>(in, width, layout, out); break;
    case 3: expand_row<Word, 3, Straight>(in, width, layout, out); break;
    case 4: expand_row<Word, 4, Straight>(in, width, layout, out); break;
    case 5: expand_row<Word, 5, Straight>(in, width, layout, out); break;
    case 6: expand_row<Word, 6, Straight>(in, width, layout, out); break;
    case 7: expand_row<Word, 7, Straight>(in, width, layout, out); break;
    default: expand_row<Word, 8, Straight>(in, width, layout, out); break;
    }
}

template <typename Word, bool Straight>
void copy_frame(const Image* frame, const PixelLayout* layout, int32_t scale, uint8_t* out, size_t stride)
{
    const size_t out_row_bytes = static_cast<size_t>(frame->width) * static_cast<size_t>(scale) * sizeof(Word);
    for (int32_t y = 0; y < frame->height; y++) {
        const uint32_t* in = frame->pixels + static_cast<size_t>(y) * static_cast<size_t>(frame->width);
        uint8_t* first = out + static_cast<size_t>(y) * static_cast<size_t>(scale) * stride;
        expand_row_any<Word, Straight>(in, frame->width, layout, scale, reinterpret_cast<Word*>(first));
        // The other rows of the block are the same row again.
        for (int32_t k = 1; k < scale; k++) std::memcpy(first + static_cast<size_t>(k) * stride, first, out_row_bytes);
    }
}

}  // namespace

bool pixcopy_layout(PixelLayout* layout, int32_t bytes_per_pixel, uint32_t red_mask, uint32_t green_mask,
                    uint32_t blue_mask, bool swap_bytes)
{
    if (!layout || (bytes_per_pixel != 2 && bytes_per_pixel != 4)) return false;
    if (bytes_per_pixel == 2 && ((red_mask | green_mask | blue_mask) >> 16)) return false;
    if ((red_mask & green_mask) || (red_mask & blue_mask) || (green_mask & blue_mask)) return false;
    layout->bytes_per_pixel = bytes_per_pixel;
    layout->red_mask = red_mask;
    layout->green_mask = green_mask;
    layout->blue_mask = blue_mask;
    layout->swap_bytes = swap_bytes;
    return channel_table(red_mask, layout->red_table) && channel_table(green_mask, layout->green_table) &&
           channel_table(blue_mask, layout->blue_table);
}

bool pixcopy_is_straight(const PixelLayout* layout)
{
    return layout->bytes_per_pixel == 4 && layout->red_mask == 0xFF0000 && layout->green_mask == 0x00FF00 &&
           layout->blue_mask == 0x0000FF && !layout->swap_bytes;
}

uint32_t pixcopy_pixel(const PixelLayout* layout, uint32_t rgb)
{
    return layout->bytes_per_pixel == 2 ? convert<uint16_t>(layout, rgb) : convert<uint32_t>(layout, rgb);
}

void pixcopy_frame(const Image* frame, const PixelLayout* layout, int32_t scale, uint8_t* out, size_t stride)
{
    if (!frame || !frame->pixels || !layout || !out || scale < 1 || scale > PIXCOPY_MAX_SCALE) return;
    if (pixcopy_is_straight(layout)) {
        const size_t row_bytes = static_cast<size_t>(frame->width) * 4;
        if (scale == 1) {
            // The usual server: the frame goes across word for word, in one
            // copy where the rows are not padded.
            if (stride == row_bytes) {
                // The image engine's wide copy (glibc's memcpy of a frame is
                // slow on some processors), past the caches: the server
                // reads the image, this program never does.
                img_copy_words_out(frame->pixels, reinterpret_cast<uint32_t*>(out), img_pixel_count(frame));
            } else {
                for (int32_t y = 0; y < frame->height; y++)
                    std::memcpy(out + static_cast<size_t>(y) * stride,
                                frame->pixels + static_cast<size_t>(y) * static_cast<size_t>(frame->width), row_bytes);
            }
            return;
        }
        copy_frame<uint32_t, true>(frame, layout, scale, out, stride);
    } else if (layout->bytes_per_pixel == 4) {
        copy_frame<uint32_t, false>(frame, layout, scale, out, stride);
    } else {
        copy_frame<uint16_t, false>(frame, layout, scale, out, stride);
    }
}

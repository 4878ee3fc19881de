/*
 * Checks the conversion of 24-bit frames into the pixel formats of a display, at scales 1 to 4,
 * against a slow reference worked out channel by channel. A table of layouts drives the tests:
 * each row is turned into a PixelLayout, a frame of distinct colours is copied through it into a
 * guarded buffer, and each output pixel is compared with the reference. The other tests pin down
 * which layout counts as straight and which masks are refused.
 */
#include "platform/pixcopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct LayoutCase {
    const char* name;
    int32_t bytes_per_pixel;
    uint32_t red, green, blue;
    // The masks describe the pixel value before its bytes are reversed, so a swapped row carries
    // the same masks as its plain one.
    bool swap;
};

const LayoutCase LAYOUTS[] = {
    {"rgb888_in_32", 4, 0xFF0000, 0x00FF00, 0x0000FF, false},
    {"bgr888_in_32", 4, 0x0000FF, 0x00FF00, 0xFF0000, false},
    {"rgb888_swapped", 4, 0xFF0000, 0x00FF00, 0x0000FF, true},
    {"rgb101010", 4, 0x3FF00000, 0x000FFC00, 0x000003FF, false},
    {"rgb565", 2, 0xF800, 0x07E0, 0x001F, false},
    {"rgb555", 2, 0x7C00, 0x03E0, 0x001F, false},
    {"rgb565_swapped", 2, 0xF800, 0x07E0, 0x001F, true},
};

// Every pixel of a frame in its own colour, one of each channel step.
Image* test_frame(int32_t width, int32_t height)
{
    Image* frame = img_new();
    img_resize(frame, width, height);
    // The multiplier is odd, so the low 24 bits differ for every index below 2^24; the unsigned
    // cast makes the overflow wrap instead of being undefined.
    for (int32_t i = 0; i < width * height; i++)
        frame->pixels[i] = (static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF;
    return frame;
}

// The channel cut to its mask by hand: the reference for the tables.
uint32_t reference(uint32_t rgb, const LayoutCase& c)
{
    auto place = [](uint32_t channel, uint32_t mask) {
        const int shift = __builtin_ctz(mask);
        const int width = __builtin_popcount(mask);
        // A narrow channel keeps its top bits: 0xFF in 5 bits is 31. A wider one repeats its top
        // bits at the bottom, so full intensity stays full: 0xFF in 10 bits is 1020 | 3 = 1023.
        // The mask must not be zero, as the bit count above is undefined for it.
        const uint32_t value = width <= 8 ? channel >> (8 - width) : (channel << (width - 8)) | (channel >> (16 - width));
        return value << shift;
    };
    uint32_t v = place((rgb >> 16) & 0xFF, c.red) | place((rgb >> 8) & 0xFF, c.green) | place(rgb & 0xFF, c.blue);
    // For two bytes the mask drops what the left shift pushes past bit 15: 0xF800 becomes 0x00F8.
    if (c.swap) v = c.bytes_per_pixel == 2 ? ((v >> 8) | (v << 8)) & 0xFFFF : __builtin_bswap32(v);
    return v;
}

}  // namespace

// Each layout at each scale: every output pixel is its frame pixel's
// conversion, and nothing is written past rows of exactly the output size
// (plus the padding a server may add to a row).
TEST(Pixcopy, EveryLayoutAndScaleGivesTheBlocksOfTheConvertedPixels)
{
    Image* frame = test_frame(19, 7);
    for (const LayoutCase& c : LAYOUTS)
        for (int32_t scale = 1; scale <= 4; scale++)
            for (size_t padding : {size_t{0}, size_t{4}}) {
                SCOPED_TRACE(testing::Message() << c.name << " scale " << scale << " padding " << padding);
                PixelLayout layout;
                ASSERT_TRUE(pixcopy_layout(&layout, c.bytes_per_pixel, c.red, c.green, c.blue, c.swap));
                const int32_t w = frame->width * scale, h = frame->height * scale;
                const size_t stride = static_cast<size_t>(w) * static_cast<size_t>(c.bytes_per_pixel) + padding;
                // The fill value marks untouched bytes, so a write into a row's padding shows up
                // below.
                std::vector<uint8_t> out(stride * static_cast<size_t>(h), 0xAB);
                pixcopy_frame(frame, &layout, scale, out.data(), stride);
                int wrong = 0, padding_touched = 0;
                for (int32_t y = 0; y < h; y++) {
                    for (int32_t x = 0; x < w; x++) {
                        const uint8_t* at = out.data() + static_cast<size_t>(y) * stride +
                                            static_cast<size_t>(x) * static_cast<size_t>(c.bytes_per_pixel);
                        uint32_t got = 0;
                        // Two-byte pixels fill only half of the zeroed word, which gives their
                        // value on a little-endian machine.
                        std::memcpy(&got, at, static_cast<size_t>(c.bytes_per_pixel));
                        // Integer division maps each scale x scale block back to one frame pixel:
                        // at scale 3, columns 3 to 5 all come from column 1.
                        const uint32_t want = reference(img_get_pixel(frame, x / scale, y / scale), c);
                        wrong += got != want;
                        if (got != want && wrong == 1) ADD_FAILURE() << "at " << x << "," << y << ": " << got << " != " << want;
                    }
                    for (size_t k = static_cast<size_t>(w) * static_cast<size_t>(c.bytes_per_pixel); k < stride; k++)
                        padding_touched += out[static_cast<size_t>(y) * stride + k] != 0xAB;
                }
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(padding_touched, 0);
                // The single-pixel path must agree with the same reference: 0x123456 in rgb565 is
                // 2, 13 and 10, together 0x11AA, or 0xAA11 swapped.
                EXPECT_EQ(pixcopy_pixel(&layout, 0x123456), reference(0x123456, c));
            }
    img_destroy(&frame);
}

TEST(Pixcopy, OnlyTheUsualLayoutIsStraight)
{
    PixelLayout layout;
    for (const LayoutCase& c : LAYOUTS) {
        ASSERT_TRUE(pixcopy_layout(&layout, c.bytes_per_pixel, c.red, c.green, c.blue, c.swap));
        EXPECT_EQ(pixcopy_is_straight(&layout), std::string(c.name) == "rgb888_in_32") << c.name;
    }
}

TEST(Pixcopy, LayoutsItCannotServeAreRefused)
{
    PixelLayout layout;
    EXPECT_FALSE(pixcopy_layout(&layout, 3, 0xFF0000, 0xFF00, 0xFF, false));      // 24 bits a pixel
    EXPECT_FALSE(pixcopy_layout(&layout, 1, 0xE0, 0x1C, 0x03, false));            // 8 bits a pixel
    EXPECT_FALSE(pixcopy_layout(&layout, 4, 0, 0xFF00, 0xFF, false));             // no red
    EXPECT_FALSE(pixcopy_layout(&layout, 4, 0xFF0F00, 0x00F0, 0xFF, false));      // red not one run
    EXPECT_FALSE(pixcopy_layout(&layout, 4, 0xFF0000, 0xFFFF00, 0xFF, false));    // overlapping
    EXPECT_FALSE(pixcopy_layout(&layout, 2, 0xFF0000, 0xFF00, 0xFF, false));      // wider than 16 bits
}

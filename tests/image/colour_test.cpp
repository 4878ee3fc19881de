/*
 * Holds the whole-image colour operations (invert, replace, add, subtract, fill) to fixed words
 * and to the per-pixel rules imgfx_add_rgb and imgfx_sub_rgb. The operations work in place, so
 * each gets its own clone and the untouched image supplies the input for the expected value. The
 * byte-operation forms of the two rules are compared with the rules themselves over 65,536 word
 * pairs.
 */
#include "image/colour.h"

#include <gtest/gtest.h>

#include "image/image_support.h"
#include "image/imgfx.h"
#include "support/diag_capture.h"
#include "base/wide_support.h"

TEST(Colour, InvertDropsTheTopByteAndIsItsOwnInverse)
{
    ImagePtr image = sized_image(3, 1, 0x11223344);
    image->pixels[1] = 0x00000000;
    // Channel by channel 0x22 becomes 0xDD, 0x33 becomes 0xCC and 0x44 becomes 0xBB. The 0x11 on
    // top is lost for good, so inverting again restores the colour but not the whole word.
    img_invert(image.get());
    EXPECT_EQ(image->pixels[0], 0xDDCCBBu);
    EXPECT_EQ(image->pixels[1], 0xFFFFFFu);
    img_invert(image.get());
    EXPECT_EQ(image->pixels[0], 0x223344u);
    EXPECT_EQ(image->pixels[1], 0u);
    imgfx_invert(image.get());
    EXPECT_EQ(image->pixels[0], 0xDDCCBBu);
}

TEST(Colour, ReplaceMatchesTheWholeWord)
{
    ImagePtr image = sized_image(3, 1, 0xFFFFFF);
    // Two near misses: one differs in the lowest bit, the other in the top byte alone.
    image->pixels[1] = 0xFFFFFE;
    image->pixels[2] = 0x01FFFFFF;
    img_replace_colour(image.get(), 0xFFFFFF, 0x0080F0);
    EXPECT_EQ(image->pixels[0], 0x0080F0u);
    EXPECT_EQ(image->pixels[1], 0xFFFFFEu);
    EXPECT_EQ(image->pixels[2], 0x01FFFFFFu);
}

TEST(Colour, AddingOrSubtractingHalfGreyTwiceSaturates)
{
    ImagePtr image = random_image(7, 5, 3);
    ImagePtr other(img_clone(image.get()));
    // The first pass leaves a channel at 255 - 128 = 127 or less, so the second reaches 0 from
    // every start. Adding mirrors this: at least 128, then 255.
    img_sub_colour(image.get(), 0x808080);
    img_sub_colour(image.get(), 0x808080);
    EXPECT_EQ(pixels_of(image.get(), 0).size(), 35u);
    img_add_colour(other.get(), 0x808080);
    img_add_colour(other.get(), 0x808080);
    EXPECT_EQ(pixels_of(other.get(), 0xFFFFFF).size(), 35u);
}

class ColourEachBuild : public EachWideBuild {};

// The vector paths of every build the processor runs against the colour
// functions, pixel by pixel, on lengths that leave every possible tail of a
// 16-pixel vector.
TEST_P(ColourEachBuild, WholeImagePathsEqualThePerPixelRule)
{
    // The last two carry top bytes, which fill and replace must store as given.
    const uint32_t colours[] = {0x000000, 0x010101, 0x808080, 0xFF00FF, 0x7F80FE, 0xFF123456, 0xFFFFFFFF};
    {
        for (int32_t width = 1; width <= 40; width++)
            for (uint32_t colour : colours) {
                // The pixel counts are 3, 6, 9 up to 120. As 3 shares no factor with 16, they
                // leave every remainder from 0 to 15.
                ImagePtr image = random_image(width, 3, static_cast<uint32_t>(width) * 31 + colour);
                ImagePtr added(img_clone(image.get())), subtracted(img_clone(image.get()));
                ImagePtr inverted(img_clone(image.get())), replaced(img_clone(image.get()));
                ImagePtr filled(img_clone(image.get()));
                // Taking the key from the image guarantees that at least one pixel is replaced.
                const uint32_t key = image->pixels[1 % img_pixel_count(image.get())];
                img_add_colour(added.get(), colour);
                img_sub_colour(subtracted.get(), colour);
                img_invert(inverted.get());
                img_replace_colour(replaced.get(), key, colour);
                img_fill(filled.get(), colour);
                for (size_t i = 0; i < img_pixel_count(image.get()); i++) {
                    const uint32_t p = image->pixels[i];
                    ASSERT_EQ(added->pixels[i], imgfx_add_rgb(p, colour)) << width << " " << i;
                    ASSERT_EQ(subtracted->pixels[i], imgfx_sub_rgb(p, colour)) << width << " " << i;
                    ASSERT_EQ(inverted->pixels[i], ~p & 0xFFFFFFu);
                    ASSERT_EQ(replaced->pixels[i], p == key ? colour : p);
                    ASSERT_EQ(filled->pixels[i], colour);
                }
            }
        ImagePtr frame = random_image(256, 256, 5);
        ImagePtr faded(img_clone(frame.get()));
        img_sub_colour(faded.get(), 0x030303);
        for (size_t i = 0; i < img_pixel_count(frame.get()); i++)
            ASSERT_EQ(faded->pixels[i], imgfx_sub_rgb(frame->pixels[i], 0x030303));
    }
}

TEST(Colour, MissingImagesAreReportedAndEmptyOnesAreNot)
{
    {
        DiagCapture img(img_diagnostics);
        img_invert(nullptr);
        img_replace_colour(nullptr, 0, 1);
        img_add_colour(nullptr, 1);
        img_sub_colour(nullptr, 1);
        EXPECT_EQ(img.output(), "IMG error\nIMG error\nIMG error\nIMG error\n");
    }
    {
        DiagCapture fx(imgfx_diagnostics);
        imgfx_invert(nullptr);
        EXPECT_EQ(fx.output(), "IMGFX error\n");
    }
    // An image without pixels is valid input: nothing to do and nothing to report.
    ImagePtr empty = sized_image(0, 0);
    DiagCapture img(img_diagnostics);
    img_invert(empty.get());
    img_add_colour(empty.get(), 0x808080);
    EXPECT_EQ(img.output(), "");
}

// The byte-operation forms of the colour rules against the rules, for every
// pair of channel values in every channel, with top bytes set.
TEST(Colour, ByteOperationFormsEqualTheRules)
{
    for (uint32_t x = 0; x < 256; x++)
        for (uint32_t y = 0; y < 256; y++) {
            const uint32_t a = x | (255 - x) << 8 | y << 16 | 0xAB000000u;
            // For x = 0x10 and y = 0xF0, a is 0xABF0EF10 and b is 0xCD0F10F0: the low bytes
            // overflow to 0x100 while the two above add to exactly 0xFF, so a carry between
            // channels would show.
            const uint32_t b = y | x << 8 | (255 - y) << 16 | 0xCD000000u;
            ASSERT_EQ(imgfx_add_rgb_bytes(a, b), imgfx_add_rgb(a, b)) << std::hex << a << " " << b;
            ASSERT_EQ(imgfx_sub_rgb_bytes(a, b), imgfx_sub_rgb(a, b)) << std::hex << a << " " << b;
            // Subtraction depends on the order of its operands, so both orders are compared.
            ASSERT_EQ(imgfx_sub_rgb_bytes(b, a), imgfx_sub_rgb(b, a)) << std::hex << b << " " << a;
        }
    EXPECT_EQ(imgfx_add_rgb_bytes(0x102030, 0xF01010), 0xFF3040u);
    EXPECT_EQ(imgfx_sub_rgb_bytes(0x102030, 0x201010), 0x001020u);
}

INSTANTIATE_EACH_WIDE_BUILD(ColourEachBuild);

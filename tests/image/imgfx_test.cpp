#include "image/imgfx.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "image/image_support.h"
#include "support/diag_capture.h"
#include "base/wide_support.h"

namespace {

// A position outside the image leaves it wholly black without a message, since img_put_pixel
// ignores such writes.
ImagePtr lone_white(int32_t width, int32_t height, int32_t x, int32_t y)
{
    ImagePtr image = sized_image(width, height);
    img_put_pixel(image.get(), x, y, 0xFFFFFF);
    return image;
}

}  // namespace

TEST(ImgfxGlow, ALoneWhitePixelLendsAnEighthToEachSide)
{
    ImagePtr source = lone_white(12, 10, 5, 5);
    // The destination starts non-black, so the count of black pixels below also proves that the
    // filter wrote the dark ones.
    ImagePtr out = sized_image(12, 10, 0x123456);
    // With shift 3 a neighbour lends its channel divided by 8, rounded down: 255 >> 3 = 31 = 0x1F.
    imgfx_glow(source.get(), out.get(), 3);
    EXPECT_EQ(img_get_pixel(out.get(), 4, 5), 0x1F1F1Fu);
    EXPECT_EQ(img_get_pixel(out.get(), 5, 5), 0xFFFFFFu);
    EXPECT_EQ(img_get_pixel(out.get(), 6, 5), 0x1F1F1Fu);
    EXPECT_EQ(pixels_of(out.get(), 0).size(), 12u * 10 - 3);
}

TEST(ImgfxGlow, FlatAreasBrightenByAQuarterAndSaturate)
{
    struct Case {
        uint32_t flat, inner, border;   // border: one neighbour outside
    };
    // An inner pixel gains two eighths of its own value and a border pixel one: 16 + 2 + 2 = 20 =
    // 0x14 and 16 + 2 = 18 = 0x12. 0xCC is the near miss of the limit, 204 + 2 * 25 = 254. The
    // second row lends nothing, as the glow looks along the row only.
    const Case cases[] = {
        {0x101010, 0x141414, 0x121212},
        {0xCDCDCD, 0xFFFFFF, 0xE6E6E6},   // 205 + 2 * 25
        {0xCC0000, 0xFE0000, 0xE50000},
        {0x01000000, 0x000000, 0x000000},   // the top byte never counts
    };
    for (const Case& c : cases) {
        ImagePtr source = sized_image(9, 2, c.flat);
        ImagePtr out = sized_image(9, 2);
        imgfx_glow(source.get(), out.get(), 3);
        EXPECT_EQ(img_get_pixel(out.get(), 4, 1), c.inner) << std::hex << c.flat;
        EXPECT_EQ(img_get_pixel(out.get(), 0, 0), c.border) << std::hex << c.flat;
        EXPECT_EQ(img_get_pixel(out.get(), 8, 1), c.border) << std::hex << c.flat;
    }
}

TEST(ImgfxBlur, WeighsOneOneFourOneOneOverEight)
{
    ImagePtr source = lone_white(12, 3, 5, 1);
    ImagePtr out = sized_image(12, 3);
    imgfx_blur(source.get(), out.get());
    // The white pixel sits at x = 5. It gives 255 / 8 = 31 to the two pixels on either side and 4
    // * 255 / 8 = 127 to itself, both rounded down.
    const uint32_t row[] = {0, 0, 0, 0x1F1F1F, 0x1F1F1F, 0x7F7F7F, 0x1F1F1F, 0x1F1F1F, 0, 0, 0, 0};
    for (int32_t x = 0; x < 12; x++) EXPECT_EQ(img_get_pixel(out.get(), x, 1), row[x]) << x;
    EXPECT_EQ(pixels_of(out.get(), 0).size(), 36u - 5);

    ImagePtr bright = sized_image(10, 1, 0xFFFFFF);
    imgfx_blur(bright.get(), out.get());
    // Weights that fall outside the row are lost, not shared out: the end pixel keeps 6 of 8, 6 *
    // 255 / 8 = 191, and the next one 7 of 8, 223. The sum is divided once at the end; dividing
    // each term first would give 127 + 31 + 31 = 189 at the border.
    const uint32_t edge[] = {191, 223, 255, 255, 255, 255, 255, 255, 223, 191};
    // Only the ten pixels the source covers are read here, as the destination is larger.
    // Multiplying by 0x010101 repeats the grey value in the three channels.
    for (int32_t x = 0; x < 10; x++) EXPECT_EQ(img_get_pixel(out.get(), x, 0), edge[x] * 0x010101u) << x;
}

class ImgfxFiltersEachBuild : public EachWideBuild {};

// The whole-image paths against the per-pixel rule, in every build the
// processor runs: every width from 1 up to past two 16-pixel vectors
// (borders and tails, every remainder of the blocks), random words with top
// bytes, every shift.
TEST_P(ImgfxFiltersEachBuild, WholeImagePathsEqualThePlainRule)
{
    {
        for (int32_t width = 1; width <= 40; width++) {
            ImagePtr source = random_image(width, 3, static_cast<uint32_t>(width));
            // Runs past both ends of 0 to 7, the shifts that leave something of an 8-bit channel.
            // What the odd shifts produce is left to the plain function; the fast path has to
            // match it.
            for (int32_t shift = -1; shift <= 9; shift++) {
                // Both start from the same marker, so a pixel written by one function and left
                // alone by the other shows up as a difference.
                ImagePtr fast = sized_image(width, 3, 0xDEADBEEF), plain = sized_image(width, 3, 0xDEADBEEF);
                imgfx_glow(source.get(), fast.get(), shift);
                imgfx_glow_plain(source.get(), plain.get(), shift);
                ASSERT_TRUE(same_pixels(fast.get(), plain.get())) << "glow width " << width << " shift " << shift;
            }
            ImagePtr fast = sized_image(width, 3), plain = sized_image(width, 3);
            imgfx_blur(source.get(), fast.get());
            imgfx_blur_plain(source.get(), plain.get());
            ASSERT_TRUE(same_pixels(fast.get(), plain.get())) << "blur width " << width;
        }
        ImagePtr frame = random_image(256, 256, 77);
        ImagePtr fast = sized_image(256, 256), plain = sized_image(256, 256);
        imgfx_glow(frame.get(), fast.get(), 3);
        imgfx_glow_plain(frame.get(), plain.get(), 3);
        EXPECT_TRUE(same_pixels(fast.get(), plain.get()));
        // Reuses the two destinations while they still hold the glow, so the blur has to overwrite
        // every pixel that it would change.
        imgfx_blur(frame.get(), fast.get());
        imgfx_blur_plain(frame.get(), plain.get());
        EXPECT_TRUE(same_pixels(fast.get(), plain.get()));
    }
}

// The fused glow and blur against the two plain passes, in every build:
// widths around the vector sizes, every shift, and the pairings that take
// the two passes (an image onto itself, a smaller destination).
TEST_P(ImgfxFiltersEachBuild, GlowThenBlurInOnePassEqualsTheTwoPlainPasses)
{
    auto two_plain_passes = [](const Image* source, Image* destination, int32_t shift) {
        ImagePtr between = sized_image(source->width, source->height);
        imgfx_glow_plain(source, between.get(), shift);
        imgfx_blur_plain(between.get(), destination);
    };
    {
        for (int32_t width : {1, 2, 3, 5, 11, 12, 13, 15, 16, 17, 20, 31, 33, 40, 256}) {
            ImagePtr source = random_image(width, 4, static_cast<uint32_t>(width) + 500);
            for (int32_t shift = -1; shift <= 9; shift++) {   // each shift is a loop of its own
                ImagePtr fused = sized_image(width, 4, 0xDEADBEEF), plain = sized_image(width, 4, 0xDEADBEEF);
                imgfx_glow_blur(source.get(), fused.get(), shift);
                two_plain_passes(source.get(), plain.get(), shift);
                ASSERT_TRUE(same_pixels(fused.get(), plain.get())) << "width " << width << " shift " << shift;
            }
        }
    }
    ImagePtr self = random_image(20, 3, 9);
    ImagePtr expected = sized_image(20, 3);
    two_plain_passes(self.get(), expected.get(), 3);
    imgfx_glow_blur(self.get(), self.get(), 3);
    EXPECT_TRUE(same_pixels(self.get(), expected.get()));
    ImagePtr source = random_image(20, 3, 10);
    ImagePtr small = sized_image(7, 2, 5), small_plain = sized_image(7, 2, 5);
    imgfx_glow_blur(source.get(), small.get(), 3);
    two_plain_passes(source.get(), small_plain.get(), 3);
    EXPECT_TRUE(same_pixels(small.get(), small_plain.get()));
}

TEST(ImgfxFilters, ChannelsFollowTheRuleOnKnownValues)
{
    // Independent arithmetic per channel on three neighbours.
    ImagePtr source = sized_image(3, 1);
    source->pixels[0] = 0x40F008;
    source->pixels[1] = 0x10FF80;
    source->pixels[2] = 0x88000F;
    ImagePtr out = sized_image(3, 1);
    imgfx_glow(source.get(), out.get(), 2);
    // red 0x10 + 0x40/4 + 0x88/4 = 16 + 16 + 34; green 255 sat; blue 128 + 2 + 3
    EXPECT_EQ(out->pixels[1], static_cast<uint32_t>(66 << 16 | 255 << 8 | 133));
    // Reads the untouched source again, not the glow that out still holds. In a row of three the
    // middle pixel has no neighbours two steps away, so only weights 1, 4 and 1 take part.
    imgfx_blur(source.get(), out.get());
    // pixel 1: (0x40 + 0x88 + 4 * 0x10) / 8 = 33; (0xF0 + 0 + 4 * 0xFF) / 8 = 157; (8 + 15 + 512) / 8 = 66
    EXPECT_EQ(out->pixels[1], static_cast<uint32_t>(33 << 16 | 157 << 8 | 66));
}

TEST(ImgfxFilters, OtherSizedOrSharedDestinationsTakeThePlainOrder)
{
    ImagePtr source = random_image(9, 4, 8);
    // Column 4 is the last one of the small image but not of the source, which has a column 5 to
    // its right.
    ImagePtr small = sized_image(5, 2), small_plain = sized_image(5, 2);
    imgfx_glow(source.get(), small.get(), 3);
    imgfx_glow_plain(source.get(), small_plain.get(), 3);
    EXPECT_TRUE(same_pixels(small.get(), small_plain.get()));
    ImagePtr large = sized_image(12, 6, 7), large_plain = sized_image(12, 6, 7);
    imgfx_blur(source.get(), large.get());
    imgfx_blur_plain(source.get(), large_plain.get());
    EXPECT_TRUE(same_pixels(large.get(), large_plain.get()));
    EXPECT_EQ(img_get_pixel(large.get(), 10, 5), 7u);   // outside the source: untouched

    // Onto itself, right to left: each pixel already sees its glowed right neighbour.
    ImagePtr self = sized_image(3, 1, 0x404040);
    // The order of the pixels is part of the result. Going left to right would mirror it, with
    // 0x48 in pixel 0 and 0x4A in pixel 2.
    imgfx_glow(self.get(), self.get(), 3);
    EXPECT_EQ(self->pixels[2], 0x484848u);   // 64 + 8
    EXPECT_EQ(self->pixels[1], 0x515151u);   // 64 + 8 + 72 / 8
    EXPECT_EQ(self->pixels[0], 0x4A4A4Au);   // 64 + 81 / 8
}

TEST(ImgfxEdges, SumsSevenNeighboursButNotTheLeftOne)
{
    ImagePtr uniform = sized_image(6, 6, 0x336699);
    // The filter returns a new image, which the caller has to destroy.
    Image* flat = imgfx_edges(uniform.get());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(pixels_of(flat, 0).size(), 36u);
    img_destroy(&flat);

    // The dot is in the middle of 7 by 7, so its eight neighbours are all inner pixels and the
    // black border cannot hide one of them. Dot and neighbours both come out white, though one is
    // brighter and the others darker: the sign of a difference does not count.
    ImagePtr dot = lone_white(7, 7, 3, 3);
    Image* edges = imgfx_edges(dot.get());
    ASSERT_NE(edges, nullptr);
    // The neighbours that see (3, 3) among their seven: every one but its
    // right-hand neighbour, which would need its left one.
    const Points lit = {{3, 3}, {2, 3}, {3, 2}, {3, 4}, {2, 2}, {4, 2}, {2, 4}, {4, 4}};
    EXPECT_EQ(pixels_of(edges, 0xFFFFFF), lit);
    EXPECT_EQ(pixels_of(edges, 0).size(), 49u - lit.size());
    img_destroy(&edges);

    // A difference of one channel only, summed and clamped per channel.
    ImagePtr step = sized_image(4, 3, 0x000010);
    // Red rises by 16 and blue falls by 16 at this pixel, while green is the same everywhere.
    // Seven such differences make 7 * 16 = 112 = 0x70.
    img_put_pixel(step.get(), 2, 1, 0x100000);
    Image* e = imgfx_edges(step.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(img_get_pixel(e, 2, 1), 0x700070u);        // seven differences of 16 in red and in blue
    EXPECT_EQ(img_get_pixel(e, 1, 1), 0x100010u);        // sees (2, 1) on its right only
    img_destroy(&e);
}

TEST(ImgfxEdges, ImagesWithoutInnerPixelsStayBlackAndFailuresGiveNull)
{
    // In a 2 by 2 image no pixel has neighbours on all sides. White input makes sure that the
    // black result is not a copy of the source. This counts as success, so the result is an image
    // and not null.
    ImagePtr tiny = sized_image(2, 2, 0xFFFFFF);
    Image* edges = imgfx_edges(tiny.get());
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->width, 2);
    EXPECT_EQ(pixels_of(edges, 0).size(), 4u);
    img_destroy(&edges);

    // These refusals are reported through the diagnostics of imgfx, not those of img, with one
    // line for each null argument.
    DiagCapture fx(imgfx_diagnostics);
    EXPECT_EQ(imgfx_edges(nullptr), nullptr);
    imgfx_glow(nullptr, tiny.get(), 3);
    imgfx_blur(tiny.get(), nullptr);
    EXPECT_EQ(fx.output(), "IMGFX error\nIMGFX error\nIMGFX error\n");
}

// Covers both parameterised tests of the class; without an instantiation they would not run.
INSTANTIATE_EACH_WIDE_BUILD(ImgfxFiltersEachBuild);

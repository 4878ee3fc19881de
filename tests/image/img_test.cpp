/*
 * Checks the basic image operations (creating, resizing, filling, copying, cloning, pixel access)
 * and the per-channel colour arithmetic of imgfx on small hand-made images. Most tests hold raw
 * Image pointers and end with img_destroy, while the wide copy test holds ImagePtr, which frees
 * itself. Where a refusal or silence matters, a DiagCapture opened just before the calls collects
 * the diagnostic text for comparison.
 */
#include "image/img.h"

#include "base/wide_support.h"
#include "image/image_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/imgfx.h"
#include "support/diag_capture.h"

namespace {
// The caller owns the result and hands its address to img_destroy.
Image* sized(int32_t w, int32_t h)
{
    Image* image = img_new();
    img_resize(image, w, h);
    return image;
}
}  // namespace

TEST(Img, NewIsBlackSixteenSquare)
{
    Image* image = img_new();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_EQ(image->x, 0);
    EXPECT_EQ(image->y, 0);
    for (int i = 0; i < 256; i++) EXPECT_EQ(image->pixels[i], 0u);
    img_destroy(&image);
    EXPECT_EQ(image, nullptr);
}

TEST(Img, ResizeClearsAndKeepsPlacement)
{
    Image* image = img_new();
    image->x = 3;
    image->y = 4;
    // A new image is black already, so without this fill a resize that cleared nothing would pass.
    img_fill(image, 0xABCDEF);
    img_resize(image, 256, 256);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->x, 3);
    EXPECT_EQ(image->y, 4);
    for (size_t i = 0; i < img_pixel_count(image); i++) ASSERT_EQ(image->pixels[i], 0u);
    img_destroy(&image);
}

TEST(Img, EmptyImagesAreValidAndQuiet)
{
    Image* a = sized(0, 0);
    Image* b = sized(0, 0);
    DiagCapture diag(img_diagnostics);
    img_fill(a, 0xFFFFFF);
    img_copy(a, b);
    Image* clone = img_clone(a);
    EXPECT_EQ(diag.output(), "");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->width, 0);
    EXPECT_EQ(clone->height, 0);
    img_destroy(&a);
    img_destroy(&b);
    img_destroy(&clone);
}

TEST(Img, ReadsOutsideGiveBlackAndWritesVanish)
{
    Image* image = sized(4, 3);
    img_fill(image, 0x123456);
    // One step past each edge of the 4 by 3 image. Without a check on x, (4, 0) would have index 4
    // + 0 * 4 and land inside the buffer, on pixel (0, 1).
    const int32_t outside[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 3}};
    DiagCapture diag(img_diagnostics);
    for (const auto& p : outside) {
        EXPECT_EQ(img_get_pixel(image, p[0], p[1]), 0u);
        img_put_pixel(image, p[0], p[1], 0xFFFFFF);
    }
    EXPECT_EQ(diag.output(), "");
    for (size_t i = 0; i < img_pixel_count(image); i++) EXPECT_EQ(image->pixels[i], 0x123456u);
    img_put_pixel(image, 3, 2, 0xFF000001);
    EXPECT_EQ(img_get_pixel(image, 3, 2), 0xFF000001u);
    EXPECT_EQ(image->pixels[3 + 2 * 4], 0xFF000001u);
    img_destroy(&image);
}

TEST(Img, CopyNeedsEqualSizesAndCopiesWholeWords)
{
    Image* source = sized(256, 256);
    Image* half = sized(256, 128);
    Image* same = sized(256, 256);
    // Differs from black in the top byte only, so a copy that dropped that byte would leave zeros.
    img_fill(source, 0x01000000);
    img_fill(half, 0x00ABCD);
    {
        DiagCapture diag(img_diagnostics);
        // Equal widths are not enough: the heights differ, so the copy is refused and the
        // destination keeps its fill.
        img_copy(source, half);
        EXPECT_EQ(diag.output(), "IMG error\n");
    }
    EXPECT_EQ(half->pixels[0], 0x00ABCDu);
    img_copy(source, same);
    EXPECT_EQ(same->pixels[65535], 0x01000000u);
    img_destroy(&source);
    img_destroy(&half);
    img_destroy(&same);
}

TEST(Img, CloneHasSamePixelsAtOrigin)
{
    Image* image = sized(3, 2);
    image->x = 5;
    image->y = 7;
    for (int i = 0; i < 6; i++) image->pixels[i] = static_cast<uint32_t>(i * 0x111111);
    Image* clone = img_clone(image);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->x, 0);
    EXPECT_EQ(clone->y, 0);
    for (int i = 0; i < 6; i++) EXPECT_EQ(clone->pixels[i], image->pixels[i]);
    img_destroy(&image);
    img_destroy(&clone);
}

TEST(Img, NullAndBufferlessImagesAreRefused)
{
    Image* image = nullptr;
    Image bufferless{0, 0, 4, 4, nullptr};
    DiagCapture diag(img_diagnostics);
    img_fill(nullptr, 1);
    EXPECT_EQ(img_get_pixel(&bufferless, 0, 0), 0u);
    EXPECT_EQ(img_clone(&bufferless), nullptr);
    img_destroy(&image);
    // One line for each of the four refused calls, destroying a null image included.
    EXPECT_EQ(diag.output(), "IMG error\nIMG error\nIMG error\nIMG error\n");
}

TEST(ImgfxColour, ChannelArithmetic)
{
    // Channels are worked out separately and clamped: 0x10 + 0xF0 gives 0xFF without a carry, 0x10
    // - 0x20 gives 0. Mixing rounds down, so 0x10 with 0x11 stays 0x10. The top byte of either
    // operand never reaches the result.
    struct Case {
        uint32_t (*op)(uint32_t, uint32_t);
        uint32_t a, b, expected;
    } cases[] = {
        {imgfx_add_rgb, 0x102030, 0xF01010, 0xFF3040},
        {imgfx_add_rgb, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {imgfx_add_rgb, 0xFF000000, 0x01000001, 0x000001},
        {imgfx_sub_rgb, 0x102030, 0x201010, 0x001020},
        {imgfx_sub_rgb, 0, 0xFFFFFF, 0},
        {imgfx_sub_rgb, 0xFF808080, 0x10101010, 0x707070},
        {imgfx_mix_rgb, 0x102030, 0x112131, 0x102030},
        {imgfx_mix_rgb, 0xFFFFFF, 0, 0x7F7F7F},
        {imgfx_mix_rgb, 0xFE000000, 0xFE000000, 0},
        {imgfx_sub_grey, 0x804020, 0x30, 0x501000},
        {imgfx_sub_grey, 0xFFFFFF, 0x1FF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.op(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
}

// The wide copy and fill of every build, against the words themselves, on
// lengths that leave every tail of four 16-pixel vectors.
class ImgEachBuild : public EachWideBuild {};

TEST_P(ImgEachBuild, CopyCloneAndFillKeepEveryWord)
{
    // Three rows make lengths of 3 to 210 words. As 3 and 64 share no factor, 64 successive widths
    // already leave every remainder of 64.
    for (int32_t width = 1; width <= 70; width++) {
        ImagePtr source = random_image(width, 3, static_cast<uint32_t>(width));
        ImagePtr copy = sized_image(width, 3, 0xDEADBEEF);
        img_copy(source.get(), copy.get());
        ASSERT_TRUE(same_pixels(source.get(), copy.get())) << width;
        ImagePtr clone(img_clone(source.get()));
        ASSERT_TRUE(same_pixels(source.get(), clone.get())) << width;
        img_fill(copy.get(), 0xFF000001);
        EXPECT_EQ(pixels_of(copy.get(), 0xFF000001).size(), static_cast<size_t>(width) * 3) << width;
        // The copy past the caches, into every alignment of a 64-byte vector,
        // leaves the words around it alone.
        const size_t n = img_pixel_count(source.get());
        for (size_t offset = 0; offset <= 16; offset++) {
            // The 32 spare words hold the longest lead: at most 15 to reach the boundary plus an
            // offset of 16, which leaves at least one guard word behind the copy.
            std::vector<uint32_t> out(n + 32, 0xDEADBEEF);
            // Words to skip to the next 64-byte boundary: from word 12 of a block (16 - 12) % 16 =
            // 4, from word 0 none, thanks to the outer remainder.
            const size_t aligned = (16 - reinterpret_cast<uintptr_t>(out.data()) / 4 % 16) % 16;
            uint32_t* const at = out.data() + aligned + offset;
            img_copy_words_out(source->pixels, at, n);
            ASSERT_TRUE(std::equal(source->pixels, source->pixels + n, at)) << width << " " << offset;
            // Holds as long as no random word equals the marker; the seeds are fixed, so this
            // cannot vary between runs.
            ASSERT_EQ(std::count(out.begin(), out.end(), 0xDEADBEEF), 32) << width << " " << offset;
        }
    }
}

INSTANTIATE_EACH_WIDE_BUILD(ImgEachBuild);

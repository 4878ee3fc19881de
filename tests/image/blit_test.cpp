/*
 * Checks the rectangle blits (copy, keyed copy and saturating add) in two ways. Small cases
 * compare with pixels worked out by hand; larger sweeps run the same rectangle through run_blit
 * and through reference_blit, a plain loop over pixel pairs, and need identical images. The
 * reference works on a clone of the destination taken before the blit under test. The
 * BlitEachBuild tests repeat their sweeps for the builds of the wide loops, where whole vectors,
 * leftover words and skipped key vectors could go wrong.
 */
#include "image/blit.h"

#include <gtest/gtest.h>

#include <random>

#include "image/image_support.h"
#include "image/imgfx.h"
#include "support/diag_capture.h"
#include "base/wide_support.h"

namespace {

// Source pixel value that names its own position.
ImagePtr numbered(int32_t width, int32_t height)
{
    // Pixel (3, 2) holds 0x010203. Values stay distinct up to a width of 256, and none is zero, so
    // a copied pixel stands out from an empty destination.
    ImagePtr image = sized_image(width, height);
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) img_put_pixel(image.get(), x, y, 0x10000u + static_cast<uint32_t>(y * 256 + x));
    return image;
}

// The order matters: the random test casts round % 3 to a Kind, and failure messages print 0 for
// copy, 1 for key and 2 for add.
enum class Kind { copy, key, add };

// The rule itself, pixel by pixel: every offset whose two pixels are inside.
void reference_blit(Kind kind, const Image* s, Image* d, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h)
{
    // Rows run downwards and words left to right, and each pair is read just before it is written.
    // When both images are the same one, this order decides the result. A negative width or height
    // runs no loop at all.
    for (int32_t j = 0; j < h; j++)
        for (int32_t i = 0; i < w; i++) {
            // These sums are plain 32-bit ones, so callers must keep their rectangles small; the
            // rectangles at the limits of int32_t are tested without this function.
            const int32_t px = sx + i, py = sy + j, qx = dx + i, qy = dy + j;
            if (px < 0 || py < 0 || px >= s->width || py >= s->height) continue;
            if (qx < 0 || qy < 0 || qx >= d->width || qy >= d->height) continue;
            const uint32_t sp = img_get_pixel(s, px, py), dp = img_get_pixel(d, qx, qy);
            const uint32_t out = kind == Kind::copy ? sp : kind == Kind::key ? (sp ? sp : dp) : imgfx_add_rgb(sp, dp);
            img_put_pixel(d, qx, qy, out);
        }
}

void run_blit(Kind kind, const Image* s, Image* d, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t w, int32_t h)
{
    switch (kind) {
    case Kind::copy: img_blit(s, d, sx, sy, dx, dy, w, h); break;
    case Kind::key: img_blit_key(s, d, sx, sy, dx, dy, w, h); break;
    case Kind::add: img_blit_add(s, d, sx, sy, dx, dy, w, h); break;
    }
}

}  // namespace

TEST(Blit, ClipsAtEveryEdgeOfBothImages)
{
    ImagePtr source = numbered(16, 16);
    ImagePtr d = sized_image(20, 20);
    // The offset of -4 drops four source rows and columns: destination (0, 0) takes source (4, 4),
    // and 16 - 4 = 12 rows and columns are written. The rest stays zero.
    img_blit(source.get(), d.get(), 0, 0, -4, -4, 16, 16);
    for (int32_t y = 0; y < 20; y++)
        for (int32_t x = 0; x < 20; x++) {
            const uint32_t expected = x < 12 && y < 12 ? img_get_pixel(source.get(), x + 4, y + 4) : 0;
            ASSERT_EQ(img_get_pixel(d.get(), x, y), expected) << x << "," << y;
        }

    ImagePtr e = sized_image(20, 20, 0x777777);
    // Offsets 0 and 1 fall left of the source, yet they still use up their places in the
    // destination: of the columns 5 to 8, just 7 and 8 are written, from source columns 0 and 1.
    img_blit(source.get(), e.get(), -2, 0, 5, 3, 4, 1);
    EXPECT_EQ(img_get_pixel(e.get(), 5, 3), 0x777777u);
    EXPECT_EQ(img_get_pixel(e.get(), 6, 3), 0x777777u);
    EXPECT_EQ(img_get_pixel(e.get(), 7, 3), img_get_pixel(source.get(), 0, 0));
    EXPECT_EQ(img_get_pixel(e.get(), 8, 3), img_get_pixel(source.get(), 1, 0));
    EXPECT_EQ(img_get_pixel(e.get(), 9, 3), 0x777777u);
}

TEST(Blit, EmptyOrMissedRectanglesMoveNothingAndReportNothing)
{
    ImagePtr source = numbered(16, 16);
    struct Rect {
        int32_t sx, sy, dx, dy, w, h;
    };
    // The last two rectangles lie at the limits of 32 bits. INT32_MAX + INT32_MAX does not fit in
    // an int32_t, and INT32_MIN + INT32_MAX is -1, still left of column 0.
    const Rect rects[] = {
        {0, 0, -4, 0, 4, 4},   // ends exactly at the left edge
        {0, 0, 0, 0, 0, 4},        {0, 0, 0, 0, 4, -3},     {0, 0, 8, 0, 4, 4},
        {16, 0, 0, 0, 4, 4},       {0, -4, 0, 0, 4, 4},     {0, 0, 0, 8, 4, 4},
        {0, 0, INT32_MAX, 0, INT32_MAX, 1}, {INT32_MIN, 0, 0, 0, INT32_MAX, 1},
    };
    DiagCapture img(img_diagnostics);
    for (const Rect& r : rects) {
        ImagePtr d = sized_image(8, 8, 0x424242);
        img_blit(source.get(), d.get(), r.sx, r.sy, r.dx, r.dy, r.w, r.h);
        img_blit_add(source.get(), d.get(), r.sx, r.sy, r.dx, r.dy, r.w, r.h);
        // No pixel of the numbered source equals 0x424242 and none is zero, so a single word moved
        // by either blit would lower this count from 64.
        EXPECT_EQ(pixels_of(d.get(), 0x424242).size(), 64u) << r.sx << " " << r.sy << " " << r.dx << " " << r.w;
    }
    EXPECT_EQ(img.output(), "");
}

TEST(Blit, KeyedBlitsSkipTheWholeWordZeroOnly)
{
    ImagePtr source = sized_image(4, 1);
    source->pixels[1] = 0x000001;
    // Black in its three colour bytes but not zero as a word, so it is not the key and must be
    // copied.
    source->pixels[2] = 0x01000000;
    ImagePtr d = sized_image(4, 1, 0x555555);
    img_blit_key(source.get(), d.get(), 0, 0, 0, 0, 4, 1);
    EXPECT_EQ(d->pixels[0], 0x555555u);
    EXPECT_EQ(d->pixels[1], 0x000001u);
    EXPECT_EQ(d->pixels[2], 0x01000000u);
    EXPECT_EQ(d->pixels[3], 0x555555u);
}

TEST(Blit, BlitAtUsesTheSourcePlacement)
{
    ImagePtr sprite = sized_image(2, 2, 0x00FF00);
    sprite->pixels[3] = 0;
    ImagePtr d = sized_image(8, 8);
    img_blit_at(sprite.get(), d.get());   // placement never set: (0, 0)
    EXPECT_EQ(pixels_of(d.get(), 0x00FF00), (Points{{0, 0}, {1, 0}, {0, 1}}));
    // Moves the sprite over the top right corner. Its lower left pixel is the one part still
    // inside, at (7, 0).
    sprite->x = 7;
    sprite->y = -1;
    img_blit_at(sprite.get(), d.get());
    EXPECT_EQ(img_get_pixel(d.get(), 7, 0), 0x00FF00u);
}

TEST(Blit, AddSaturatesPerChannelAndClearsTheTopByte)
{
    struct Case {
        uint32_t s, d, expected;
    };
    // 0x80 + 0x90 is 0x110 and stops at 0xFF without carrying into the next channel. The last two
    // cases have a top byte in the source, which is dropped even where the destination is zero.
    const Case cases[] = {
        {0x808080, 0x909090, 0xFFFFFF},
        {0x808080, 0x102030, 0x90A0B0},
        {0xFF000000, 0x12345678, 0x345678},
        {0x01020304, 0x00000000, 0x020304},
    };
    for (const Case& c : cases) {
        ImagePtr s = sized_image(5, 1, c.s), d = sized_image(5, 1, c.d);
        img_blit_add(s.get(), d.get(), 0, 0, 0, 0, 5, 1);
        EXPECT_EQ(pixels_of(d.get(), c.expected).size(), 5u) << std::hex << c.s << " onto " << c.d;
        ImagePtr e = sized_image(5, 1, c.d);
        imgfx_blit_add(s.get(), e.get(), 0, 0, 0, 0, 5, 1);
        EXPECT_TRUE(same_pixels(d.get(), e.get()));
    }
}

// Gives the parameterised tests a suite of their own, which the macro at the end of the file
// instantiates.
class BlitEachBuild : public EachWideBuild {};

TEST_P(BlitEachBuild, AllKindsMatchThePixelRuleOnRandomRectangles)
{
    {
        std::mt19937 gen(99);
        auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(gen); };
        for (int round = 0; round < 400; round++) {
            const Kind kind = static_cast<Kind>(round % 3);
            ImagePtr s = random_image(pick(1, 40), pick(1, 12), static_cast<uint32_t>(round));
            ImagePtr d = random_image(pick(1, 40), pick(1, 12), static_cast<uint32_t>(round + 1000));
            // Random words are hardly ever zero, so every third one is made the key; otherwise the
            // keyed rounds would behave like plain copies.
            if (kind == Kind::key)
                for (size_t i = 0; i < img_pixel_count(s.get()); i += 3) s->pixels[i] = 0;
            ImagePtr expected(img_clone(d.get()));
            // Corners reach past the largest image, 40 x 12, on both sides, and sizes start at -2,
            // so the rounds mix clipped, missed and empty rectangles.
            const int32_t sx = pick(-45, 45), sy = pick(-14, 14), dx = pick(-45, 45), dy = pick(-14, 14);
            const int32_t w = pick(-2, 60), h = pick(-2, 20);
            run_blit(kind, s.get(), d.get(), sx, sy, dx, dy, w, h);
            reference_blit(kind, s.get(), expected.get(), sx, sy, dx, dy, w, h);
            ASSERT_TRUE(same_pixels(d.get(), expected.get()))
                << "kind " << static_cast<int>(kind) << " rect " << sx << "," << sy << " -> " << dx << "," << dy << " " << w
                << "x" << h;
        }
    }
}

// A keyed row of 16-word chunks, every other one wholly key and the rest
// with one lit word, at each place of the chunk in turn: for every vector
// width, whole vectors of key beside vectors lit in one word only, at every
// position. The vectors start where the rectangle does, so it starts at
// several places of the row.
TEST_P(BlitEachBuild, KeyedBlitSkipsOnlyVectorsWhollyKey)
{
    constexpr int32_t chunk = 16, width = 2 * chunk * chunk + 5;
    ImagePtr s = sized_image(width, 2);
    for (int32_t k = 0; k < chunk; k++) {
        // Row 0 lights the odd chunks and row 1 the even ones. For k = 3 the lit words are at x =
        // 7 * 16 + 3 = 115 in row 0 and at 6 * 16 + 3 = 99 in row 1. The values in row 0 have an
        // empty red byte and a set top byte, so a key test on the colour bytes alone would lose
        // the word for k = 0.
        img_put_pixel(s.get(), (2 * k + 1) * chunk + k, 0, 0x01000000u + static_cast<uint32_t>(k));
        img_put_pixel(s.get(), 2 * k * chunk + k, 1, 0x00800000u + static_cast<uint32_t>(k));
    }
    for (int32_t sx : {0, 1, 3, 7}) {
        ImagePtr d = random_image(width, 2, static_cast<uint32_t>(sx));
        ImagePtr expected(img_clone(d.get()));
        run_blit(Kind::key, s.get(), d.get(), sx, 0, 0, 0, width - sx, 2);
        reference_blit(Kind::key, s.get(), expected.get(), sx, 0, 0, 0, width - sx, 2);
        ASSERT_TRUE(same_pixels(d.get(), expected.get())) << "from x " << sx;
    }
}

TEST(Blit, WithinOneImageRowsRunLeftToRight)
{
    // Copying a row one place to the right over itself repeats its first
    // pixel: each word is read after the previous one was written.
    for (Kind kind : {Kind::copy, Kind::add}) {
        ImagePtr image = sized_image(9, 2);
        for (uint32_t i = 0; i < 9; i++) image->pixels[i] = 0x010101 * (i + 1);
        // The reference uses its clone as source and destination too, and so meets the same
        // overlap. With add the channels become running sums, 1, 3, 6, 10 and so on; reading words
        // ahead of the writes would give 1, 3, 5, 7.
        ImagePtr expected(img_clone(image.get()));
        run_blit(kind, image.get(), image.get(), 0, 0, 1, 0, 8, 1);
        reference_blit(kind, expected.get(), expected.get(), 0, 0, 1, 0, 8, 1);
        EXPECT_TRUE(same_pixels(image.get(), expected.get())) << static_cast<int>(kind);
    }
    ImagePtr image = sized_image(6, 1);
    for (uint32_t i = 0; i < 6; i++) image->pixels[i] = i + 1;
    img_blit(image.get(), image.get(), 0, 0, 1, 0, 5, 1);
    // The first pixel has spread over the row. A copy that kept the old words would leave 1, 1, 2,
    // 3, 4, 5.
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(image->pixels[i], 1u);
}

TEST(Blit, MissingImagesAreReportedByTheirModule)
{
    ImagePtr d = sized_image(4, 4);
    {
        DiagCapture img(img_diagnostics);
        img_blit(nullptr, d.get(), 0, 0, 0, 0, 4, 4);
        img_blit_key(d.get(), nullptr, 0, 0, 0, 0, 4, 4);
        img_blit_at(nullptr, d.get());
        img_blit_add(nullptr, d.get(), 0, 0, 0, 0, 4, 4);
        // One report per call, whether the source or the destination is null.
        EXPECT_EQ(img.output(), "IMG error\nIMG error\nIMG error\nIMG error\n");
    }
    DiagCapture fx(imgfx_diagnostics);
    imgfx_blit_add(d.get(), nullptr, 0, 0, 0, 0, 4, 4);
    EXPECT_EQ(fx.output(), "IMGFX error\n");
}

TEST(Blit, WholeRowRectanglesMatchThePixelRule)
{
    // Full-width rectangles run as one stretch over several rows; within one
    // image they overlap row to row.
    const int32_t offsets[][2] = {{0, 0}, {0, 1}, {0, -1}, {0, 3}, {0, -3}, {1, 0}, {-1, 2}};
    for (Kind kind : {Kind::copy, Kind::key, Kind::add}) {
        for (const auto& o : offsets) {
            for (bool same : {false, true}) {
                ImagePtr s = random_image(7, 6, 5);
                for (size_t i = 0; i < img_pixel_count(s.get()); i += 4) s->pixels[i] = 0;
                ImagePtr d = same ? ImagePtr(img_clone(s.get())) : random_image(7, 6, 6);
                ImagePtr expected(img_clone(d.get()));
                Image* from = same ? d.get() : s.get();
                // For a blit within one image the reference must read from the image it writes.
                // Reading s here would miss the rows already overwritten: with offset (0, 1) a
                // copy repeats row 0 all the way down.
                Image* expected_from = same ? expected.get() : s.get();
                run_blit(kind, from, d.get(), 0, 0, o[0], o[1], 7, 6);
                reference_blit(kind, expected_from, expected.get(), 0, 0, o[0], o[1], 7, 6);
                ASSERT_TRUE(same_pixels(d.get(), expected.get()))
                    << "kind " << static_cast<int>(kind) << " offset " << o[0] << "," << o[1] << " same " << same;
            }
        }
    }
}

// TEST_P bodies run only through an instantiation such as this one.
INSTANTIATE_EACH_WIDE_BUILD(BlitEachBuild);

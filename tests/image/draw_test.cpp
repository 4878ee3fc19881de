/*
 * Draws lines, rectangles, circles, ellipses and gradient lines into small images and compares the
 * pixels that changed. For most shapes pixels_of gathers the points holding INK into a set, which
 * is compared with a set built by run, column and offset or written out by hand. Where shapes are
 * too many to list, a second route gives the answer: the line walk plotted point by point, a
 * distance bound, or an outline filled row by row. The last tests cover the reports for a null
 * image and the agreement of the imgfx copies with the img functions.
 */
#include "image/draw.h"

#include <gtest/gtest.h>

#include "image/imgfx.h"
#include "image/image_support.h"
#include "support/diag_capture.h"

namespace {

// Must differ from the zero of a fresh image, or untouched pixels would count as drawn.
constexpr uint32_t INK = 0xABCDEF;

// Both ends belong to the run, so run(2, 10, 15) has six points. The ends must come in rising
// order; reversed ones give an empty set, unlike the drawing calls under test.
Points run(int32_t y, int32_t x1, int32_t x2)
{
    Points p;
    for (int32_t x = x1; x <= x2; x++) p.insert({x, y});
    return p;
}

Points column(int32_t x, int32_t y1, int32_t y2)
{
    Points p;
    for (int32_t y = y1; y <= y2; y++) p.insert({x, y});
    return p;
}

// Moves a shape described around (0, 0) to the centre at which it was drawn.
Points offset(const Points& shape, int32_t dx, int32_t dy)
{
    Points p;
    for (auto [x, y] : shape) p.insert({x + dx, y + dy});
    return p;
}

}  // namespace

TEST(DrawRuns, ClipToTheImageAndAcceptEitherOrder)
{
    struct Case {
        bool vertical;
        int32_t fixed, a, b;
        Points expected;
    };
    // The fixed coordinate is x for a vertical run and y for a horizontal one. In the first case
    // rows -5 to 10 of column 3 are cut to 0 to 7. The last case spans the full range of int32_t,
    // whose length of 2^32 points does not fit in 32 bits, so the ends have to be clipped before
    // anything is counted.
    const Case cases[] = {
        {true, 3, 10, -5, column(3, 0, 7)},
        {true, 16, 0, 5, {}},
        {true, -1, 0, 5, {}},
        {true, 0, 9, 20, {}},
        {false, 8, 0, 5, {}},
        {false, 2, 20, 10, run(2, 10, 15)},
        {false, 0, -3, 1, run(0, 0, 1)},
        {false, 7, 4, 4, run(7, 4, 4)},
        {false, 1, INT32_MIN, INT32_MAX, run(1, 0, 15)},
    };
    for (const Case& c : cases) {
        ImagePtr image = sized_image(16, 8);
        if (c.vertical)
            img_vline(image.get(), c.fixed, c.a, c.b, INK);
        else
            img_hline(image.get(), c.fixed, c.a, c.b, INK);
        EXPECT_EQ(pixels_of(image.get(), INK), c.expected) << c.vertical << " " << c.fixed << " " << c.a << " " << c.b;
    }
}

TEST(DrawLine, WalksWithTheErrorTermAtHalfTheLongAxis)
{
    struct Case {
        int32_t x1, y1, x2, y2;
        Points expected;
    };
    // The error term starts at half the long axis. From (0, 0) to (1, 4) that is 2, which two
    // steps in y use up, so x moves at (1, 2). Walking a line from its other end can therefore
    // give other pixels, as the first two cases show.
    const Case cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 0}, {1, 0}, {0, 0}}},   // not symmetric
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {5, 5, 5, 5, {{5, 5}}},
        {1, 0, 1, 3, column(1, 0, 3)},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {-2, 2, 2, 2, run(2, 0, 2)},   // clipped point by point
    };
    for (const Case& c : cases) {
        ImagePtr image = sized_image(8, 8);
        img_line(image.get(), c.x1, c.y1, c.x2, c.y2, INK);
        EXPECT_EQ(pixels_of(image.get(), INK), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

// Lines inside, across and beside the image, with ends far outside it: the
// same pixels as the walk plotted point by point, and in the same order
// (each line's colour differs, and lines cross).
TEST(DrawLine, ClippedWalkMatchesThePlotPerPoint)
{
    // Both images start from the same seed and keep the lines of all earlier rounds, so a later
    // line must also overwrite the same crossings.
    ImagePtr fast = random_image(37, 23, 5), plain = random_image(37, 23, 5);
    std::mt19937 gen(11);
    std::uniform_int_distribution<int32_t> near(-60, 100);
    const int32_t edges[] = {-3000, -1, 0, 36, 37, 3000};
    // The coordinates are extreme but the lines are short, at most 15 steps along the long axis,
    // so the walk per point stays cheap. None of the four touches the image.
    const int32_t extremes[][4] = {{INT32_MAX, 0, INT32_MAX - 5, 3}, {INT32_MIN, 5, INT32_MIN + 3, 20},
                                   {4, INT32_MIN, 9, INT32_MIN + 7}, {-5, -5, -1, -9}};
    for (int32_t n = 0; n < 4000; n++) {
        int32_t x1 = near(gen), y1 = near(gen), x2 = near(gen), y2 = near(gen);
        if (n % 7 == 0) x1 = edges[n % 6];
        if (n % 11 == 0) y2 = edges[(n / 11) % 6];
        if (n < 4) {
            x1 = extremes[n][0], y1 = extremes[n][1], x2 = extremes[n][2], y2 = extremes[n][3];
        }
        const uint32_t colour = static_cast<uint32_t>(gen());
        img_line(fast.get(), x1, y1, x2, y2, colour);
        // The walk hands over the points outside the image too, and img_put_pixel drops them.
        img_line_walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) { img_put_pixel(plain.get(), x, y, colour); });
        ASSERT_TRUE(same_pixels(fast.get(), plain.get())) << x1 << "," << y1 << " -> " << x2 << "," << y2;
    }
}

TEST(DrawRect, NegativeSizesMoveTheCornerAndZeroDrawsNothing)
{
    struct Case {
        bool filled;
        int32_t x, y, w, h;
        Points expected;
    };
    Points ring = run(0, 0, 2);
    // merge moves the points out of the temporary set and leaves out those already present.
    ring.merge(run(2, 0, 2));
    ring.insert({0, 1});
    ring.insert({2, 1});
    Points block = run(3, 0, 1);
    block.merge(run(4, 0, 1));
    // A negative size makes the given corner the far end, which itself is not drawn: x = 2 with
    // width -2 covers columns 0 and 1. The 3 x 3 ring from (3, 3) with sizes -3 therefore equals
    // the one from (0, 0). An outline one pixel wide or high shrinks to a single run.
    const Case cases[] = {
        {true, 2, 3, -2, 2, block},
        {true, 2, 3, 0, 2, {}},
        {true, 0, 0, 3, 0, {}},
        {false, 0, 0, 3, 3, ring},
        {false, 3, 3, -3, -3, ring},
        {false, 1, 1, 1, 4, column(1, 1, 4)},
        {false, 1, 1, 4, 1, run(1, 1, 4)},
        {true, -5, 6, 100, 100, [] { Points p = run(6, 0, 7); p.merge(run(7, 0, 7)); return p; }()},
    };
    for (const Case& c : cases) {
        ImagePtr image = sized_image(8, 8);
        (c.filled ? img_fill_rect : img_rect)(image.get(), c.x, c.y, c.w, c.h, INK);
        EXPECT_EQ(pixels_of(image.get(), INK), c.expected) << c.filled << " " << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST(DrawRect, OutlineOfALargeRectangleLeavesTheInsideAlone)
{
    ImagePtr image = sized_image(10, 10);
    img_rect(image.get(), 1, 2, 6, 5, INK);
    // Two rows of 6, and between them two sides of 5 - 2 = 3, make 18 pixels, so the corners are
    // counted once.
    EXPECT_EQ(pixels_of(image.get(), INK).size(), 2u * 6 + 2u * 3);
    EXPECT_EQ(img_get_pixel(image.get(), 3, 4), 0u);
    // The last column is 1 + 6 - 1 = 6 and the last row 2 + 5 - 1 = 6.
    EXPECT_EQ(img_get_pixel(image.get(), 6, 6), INK);
    EXPECT_EQ(img_get_pixel(image.get(), 7, 6), 0u);
}

TEST(DrawCircle, SmallRadiiGiveTheTracedPixels)
{
    const Points plus = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    // Four sides of three pixels at distance 2, with the corners such as (2, 2) left open: 12
    // points.
    Points ring2 = run(-2, -1, 1);
    ring2.merge(run(2, -1, 1));
    ring2.merge(column(-2, -1, 1));
    ring2.merge(column(2, -1, 1));
    struct Case {
        bool filled;
        int32_t r;
        Points expected;   // around the centre (0, 0)
    };
    Points disc1 = plus;
    disc1.insert({0, 0});
    // The 12 points of the ring and the 3 x 3 block inside it make 21.
    Points disc2 = ring2;
    disc2.merge(run(-1, -1, 1));
    disc2.merge(run(0, -1, 1));
    disc2.merge(run(1, -1, 1));
    const Case cases[] = {
        {false, 0, {{0, 0}}}, {false, 1, plus},  {false, -1, plus}, {false, 2, ring2},
        {true, 0, {{0, 0}}},  {true, 1, disc1},  {true, 2, disc2},
    };
    for (const Case& c : cases) {
        ImagePtr image = sized_image(16, 16);
        (c.filled ? img_fill_circle : img_circle)(image.get(), 8, 8, c.r, INK);
        EXPECT_EQ(pixels_of(image.get(), INK), offset(c.expected, 8, 8)) << c.filled << " r=" << c.r;
    }
}

TEST(DrawCircle, StaysNearTheRadiusAndIsSymmetric)
{
    for (int32_t r = 3; r <= 40; r++) {
        ImagePtr image = sized_image(101, 101);
        img_circle(image.get(), 50, 50, r, INK);
        const Points points = pixels_of(image.get(), INK);
        for (auto [x, y] : points) {
            const int32_t dx = x - 50, dy = y - 50, d2 = dx * dx + dy * dy;
            // About half a pixel either way, since (r + 1/2)^2 is r^2 + r + 1/4. For r = 10 the
            // squared distance may run from 90 to 110.
            EXPECT_LE(std::abs(d2 - r * r), r) << "r=" << r << " at " << dx << "," << dy;
            // Mirroring in the vertical axis and in the diagonal is enough: repeated for every
            // point, the two together give all eight symmetries.
            EXPECT_TRUE(points.count({50 - dx, 50 + dy}) && points.count({50 + dy, 50 + dx})) << "r=" << r;
        }
        // The disc covers its outline and nothing beyond it on any row.
        ImagePtr disc = sized_image(101, 101);
        img_fill_circle(disc.get(), 50, 50, r, INK);
        const Points filled = pixels_of(disc.get(), INK);
        for (auto p : points) EXPECT_TRUE(filled.count(p)) << "r=" << r;
    }
}

TEST(DrawCircle, ACentreFarOutsideStillDrawsTheCrossingArc)
{
    ImagePtr image = sized_image(16, 16);
    // The circle reaches x = -100 + 105 = 5, so a piece of its right side crosses the image.
    img_circle(image.get(), -100, 8, 105, INK);
    const Points arc = pixels_of(image.get(), INK);
    ASSERT_FALSE(arc.empty());
    for (auto [x, y] : arc) EXPECT_LE(std::abs((x + 100) * (x + 100) + (y - 8) * (y - 8) - 105 * 105), 105);
    ImagePtr none = sized_image(16, 16);
    // This one ends at x = -1, one column short of the image; the disc after it has its top at row
    // 250 - 191 = 59, far below the 16 rows.
    img_circle(none.get(), -100, 8, 99, INK);
    img_fill_circle(none.get(), 8, 250, 191, INK);
    EXPECT_TRUE(pixels_of(none.get(), INK).empty());
}

TEST(DrawEllipse, TracesTheQuarterAndMirrorsIt)
{
    struct Case {
        bool filled;
        int32_t rx, ry;
        Points expected;
    };
    const Points ellipse21 = {{0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-2, 0}, {2, 0}};
    Points filled21 = run(-1, -1, 1);
    filled21.merge(run(1, -1, 1));
    filled21.merge(run(0, -2, 2));
    // A zero half axis flattens the shape to a run or a column, and both zero leave one point.
    // Signs do not matter: (-2, -1) gives the same points as (2, 1).
    const Case cases[] = {
        {true, 5, 0, run(0, -5, 5)},
        {false, 5, 0, {{-5, 0}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {false, 0, 0, {{0, 0}}},
        {false, 2, 1, ellipse21},
        {false, -2, -1, ellipse21},
        {true, 2, 1, filled21},
        {false, 0, 2, column(0, -2, 2)},
    };
    for (const Case& c : cases) {
        ImagePtr image = sized_image(16, 16);
        (c.filled ? img_fill_ellipse : img_ellipse)(image.get(), 8, 8, c.rx, c.ry, INK);
        EXPECT_EQ(pixels_of(image.get(), INK), offset(c.expected, 8, 8)) << c.filled << " " << c.rx << "x" << c.ry;
    }
}

TEST(DrawEllipse, EqualHalfAxesStayNearTheCircleAndHugeRadiiDoNotOverflow)
{
    ImagePtr image = sized_image(64, 64);
    img_ellipse(image.get(), 32, 32, 20, 20, INK);
    for (auto [x, y] : pixels_of(image.get(), INK))
        EXPECT_LE(std::abs((x - 32) * (x - 32) + (y - 32) * (y - 32) - 400), 20);
    // The top of a huge disc-like ellipse: rx^2 ry^2 needs more than 64 bits
    // from 32768 on; 32767 is the largest walked in 64 bits.
    for (int32_t r : {32767, 32768, 100000}) {
        ImagePtr top = sized_image(16, 16);
        // The centre lies r rows below row 8, so the top of the shape touches row 8. At these
        // radii even the topmost row is far wider than the 16 columns, so everything from row 8
        // down must be filled.
        img_fill_ellipse(top.get(), 8, r + 8, r, r, INK);
        Points lower;
        for (int32_t y = 8; y < 16; y++) lower.merge(run(y, 0, 15));
        EXPECT_EQ(pixels_of(top.get(), INK), lower) << r;
    }
}

TEST(DrawEllipse, AFilledEllipseIsItsOutlineFilledRowByRow)
{
    // The outline's points mirror the walk, and the walk's spans of a row
    // reach its outermost points: on a canvas big enough for the whole
    // outline, each row is filled between them. A 40 x 40 window of that
    // canvas is what the clipped fill must give.
    const int32_t radii[][2] = {{0, 0}, {1, 0}, {0, 7}, {3, 9}, {9, 3}, {17, 17}, {60, 2}, {2, 60}, {45, 31}, {-12, 5}};
    const int32_t centres[][2] = {{20, 20}, {-3, 11}, {38, 41}, {5, -30}};
    for (const auto& r : radii)
        for (const auto& c : centres) {
            // With half axes up to 60 and centres from -3 to 38 across, the outline stays within
            // columns 17 to 178 of the 200, so no row loses an end.
            const int32_t margin = 80;
            ImagePtr outline = sized_image(40 + 2 * margin, 40 + 2 * margin);
            img_ellipse(outline.get(), c[0] + margin, c[1] + margin, r[0], r[1], INK);
            ImagePtr expected = sized_image(40, 40);
            for (int32_t y = 0; y < 40; y++) {
                // A row without outline points keeps these start values, and the loop that fills
                // it then does not run.
                int32_t left = INT32_MAX, right = INT32_MIN;
                // Searches the full canvas width because the ends may lie outside the window: with
                // half axes 60 and 2 around (20, 20), row 20 runs from -40 to 80 and fills the
                // window's whole row.
                for (int32_t x = 0; x < outline->width; x++)
                    if (img_get_pixel(outline.get(), x, y + margin) == INK) {
                        left = std::min(left, x - margin);
                        right = std::max(right, x - margin);
                    }
                for (int32_t x = std::max(left, 0); x <= std::min(right, 39); x++) img_put_pixel(expected.get(), x, y, INK);
            }
            ImagePtr filled = sized_image(40, 40);
            img_fill_ellipse(filled.get(), c[0], c[1], r[0], r[1], INK);
            EXPECT_EQ(pixels_of(filled.get(), INK), pixels_of(expected.get(), INK))
                << r[0] << "x" << r[1] << " at " << c[0] << "," << c[1];
        }
}

TEST(DrawGradient, StepsEachChannelInSixteenSixteenFixedPoint)
{
    ImagePtr image = sized_image(8, 8);
    imgfx_gradient_line(image.get(), 0, 0, 0x000000, 7, 0, 0x0000FF);
    // 0xFF over 7 steps is 36.43 per step, cut to sixteen fraction bits. The lost fractions add
    // up, so the last pixel gets 254 and not 255.
    const uint32_t blue[] = {0, 36, 72, 109, 145, 182, 218, 254};
    for (int32_t x = 0; x < 8; x++) EXPECT_EQ(img_get_pixel(image.get(), x, 0), blue[x]) << x;

    // Falling red, rising green, along a vertical line; the first point is colour1.
    imgfx_gradient_line(image.get(), 2, 1, 0xFF0010, 2, 5, 0x00FF10);
    // 255 / 4 = 63.75 is exact in sixteen fraction bits, so this channel does reach 0; the values
    // between are rounded down, 191.25 to 191.
    const uint32_t red[] = {255, 191, 127, 63, 0};
    for (int32_t k = 0; k < 5; k++) {
        const uint32_t p = img_get_pixel(image.get(), 2, 1 + k);
        EXPECT_EQ(p >> 16, red[k]) << k;
        EXPECT_EQ(p & 0xFF, 0x10u) << k;
    }
    EXPECT_EQ((img_get_pixel(image.get(), 2, 4) >> 8) & 0xFF, 191u);
}

TEST(DrawGradient, UsesTheLineWalkAndMixesOnOnePoint)
{
    ImagePtr a = sized_image(8, 8), b = sized_image(8, 8);
    // Equal end colours make the colour steps zero, so the comparison is about the positions
    // alone.
    imgfx_gradient_line(a.get(), 6, 1, 0xFFFFFF, 0, 3, 0xFFFFFF);
    img_line(b.get(), 6, 1, 0, 3, 0xFFFFFF);
    EXPECT_TRUE(same_pixels(a.get(), b.get()));

    ImagePtr one = sized_image(8, 8);
    imgfx_gradient_line(one.get(), 4, 4, 0x10FF01, 4, 4, 0x302003);
    // A single point gets the mean of both colours per channel, rounded down: (0x10 + 0x30) / 2 =
    // 0x20, (0xFF + 0x20) / 2 = 0x8F and (0x01 + 0x03) / 2 = 0x02.
    EXPECT_EQ(img_get_pixel(one.get(), 4, 4), 0x208F02u);
    EXPECT_EQ(pixels_of(one.get(), 0).size(), 63u);
}

TEST(DrawFailures, ReportThroughTheOwningModule)
{
    Image* none = nullptr;
    {
        DiagCapture img(img_diagnostics);
        img_hline(none, 0, 0, 3, INK);
        img_fill_rect(none, 0, 0, 3, 3, INK);
        img_line(none, 0, 0, 2, 0, INK);   // once per point
        // One report each for the run and the rectangle, then three for the points x = 0 to 2 of
        // the line.
        EXPECT_EQ(img.output(), "IMG error\nIMG error\nIMG error\nIMG error\nIMG error\n");
    }
    {
        // The IMG switch is on too: nothing may come out as "IMG error".
        img_diagnostics.enabled = true;
        DiagCapture fx(imgfx_diagnostics);
        imgfx_vline(none, 0, 0, 3, INK);
        imgfx_fill_rect(none, 0, 0, 3, 3, INK);
        imgfx_gradient_line(none, 0, 0, 0, 1, 0, 0);   // once per point
        const std::string out = fx.output();
        // The switch is shared by the whole program, so it is turned off again for the tests that
        // follow.
        img_diagnostics.enabled = false;
        EXPECT_EQ(out, "IMGFX error\nIMGFX error\nIMGFX error\nIMGFX error\n");
    }
    {
        // Coordinates are never errors.
        ImagePtr image = sized_image(4, 4);
        DiagCapture img(img_diagnostics);
        img_line(image.get(), -10, -10, 20, 20, INK);
        img_circle(image.get(), 100, 100, 3, INK);
        // Covers rows and columns 7 to 9, outside the 4 x 4 image.
        img_fill_rect(image.get(), 10, 10, -3, -3, INK);
        EXPECT_EQ(img.output(), "");
    }
}

TEST(DrawImgfxCopies, BehaveAsTheirImgNamesakes)
{
    ImagePtr a = sized_image(12, 9), b = sized_image(12, 9);
    img_vline(a.get(), 4, 11, -2, INK);
    imgfx_vline(b.get(), 4, 11, -2, INK);
    img_fill_rect(a.get(), 10, 7, -4, 5, INK + 1);
    imgfx_fill_rect(b.get(), 10, 7, -4, 5, INK + 1);
    EXPECT_TRUE(same_pixels(a.get(), b.get()));
    // Two images left empty would also be equal, so this makes sure that the rectangle was drawn:
    // columns 6 to 9, rows 7 and 8.
    EXPECT_FALSE(pixels_of(a.get(), INK + 1).empty());
}

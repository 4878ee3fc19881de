/*
 * Exercises a curve whose points are each the sum of three sine terms around the centre of an
 * area. sineline_compute fills the points from phases, steps and amplitudes, sineline_advance
 * moves the phases by the speeds, and sineline_draw_filled paints the computed points down to the
 * bottom of the area. Points must therefore be computed again after a parameter changes and before
 * drawing. Most tests start from a flat curve and switch on just the terms they need, so results
 * can be worked out by hand.
 */
#include "effects/sineline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effects/sine.h"
#include "support/diag_capture.h"

namespace {

// A curve with every amplitude 0 and every phase, step and speed 0.
SineLine* flat_curve(int32_t points)
{
    SineLine* curve = sineline_new();
    sineline_set_points(curve, points);
    // The zeroing comes after sineline_set_points, so nothing that call puts into these fields
    // remains. Colour, size and position are left alone.
    for (SineTriple* t : {&curve->phase1, &curve->phase2, &curve->phase3, &curve->speed1, &curve->speed2,
                          &curve->speed3, &curve->step1, &curve->step2, &curve->step3, &curve->amplitude1,
                          &curve->amplitude2, &curve->amplitude3})
        *t = {0, 0, 0};
    return curve;
}

}  // namespace

TEST(SineLine, NewCurveHasSixteenRedPointsInA256Area)
{
    SineLine* curve = sineline_new();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->count, 16);
    EXPECT_NE(curve->points, nullptr);
    EXPECT_EQ(curve->colour, 0xFF0000u);
    EXPECT_EQ(curve->size.x, 256);
    EXPECT_EQ(curve->size.y, 256);
    EXPECT_EQ(curve->amplitude1.y, 128);
    EXPECT_EQ(curve->amplitude3.x, 32);
    sineline_free(&curve);
    EXPECT_EQ(curve, nullptr);
}

TEST(SineLine, ZeroAmplitudesPutEveryPointAtTheCentre)
{
    // Odd and negative sizes show that the centre is halved with a shift, which rounds down: 101
    // gives 50 and -5 gives -3.
    for (auto [w, h] : {std::pair{256, 256}, std::pair{255, 101}, std::pair{-5, 7}}) {
        SineLine* curve = flat_curve(8);
        curve->size.x = w;
        curve->size.y = h;
        // Phases and steps are not zero here, so the points stay at the centre because of the
        // amplitudes alone.
        curve->phase1 = {300, 700, 0};
        curve->step2 = {13, -29, 0};
        sineline_compute(curve);
        for (int32_t k = 0; k < 8; k++) {
            // The points are stored as pairs, x at 2k and y at 2k + 1.
            EXPECT_EQ(curve->points[2 * k], w >> 1) << w;
            EXPECT_EQ(curve->points[2 * k + 1], h >> 1) << h;
        }
        sineline_free(&curve);
    }
}

TEST(SineLine, ComputeSumsTheThreeTermsShiftedBySixteen)
{
    SineLine* curve = flat_curve(3);
    curve->size.y = 224;
    curve->amplitude1.y = 64;
    // The three points read the table at 256, 512 and 768: peak, zero and trough.
    curve->phase1.y = 256;   // the peak
    curve->step1.y = 256;    // next point at a half turn
    sineline_compute(curve);
    // 64 * 32766 >> 16 is 31, not 32, because the table peaks just below full scale; the trough
    // gives -32 and lands on 80.
    EXPECT_EQ(curve->points[1], 143);   // 112 + (64 * 32766 >> 16)
    EXPECT_EQ(curve->points[3], 112);   // sin of a half turn is 0
    EXPECT_EQ(curve->points[5], 112 + ((64 * -32766) >> 16));   // the trough, rounded down
    // The three x terms add; the record's phases stay where they were.
    curve->amplitude1.x = 100;
    curve->amplitude2.x = 50;
    curve->amplitude3.x = 20;
    curve->phase1.x = 256;
    curve->phase2.x = 256;
    // A quarter turn before the end is the trough, so the third term is subtracted. The products
    // are added before the shift: 130 * 32766 >> 16 is 64, while shifting each term alone would
    // give 49 + 24 - 10 = 63.
    curve->phase3.x = 768;
    sineline_compute(curve);
    EXPECT_EQ(curve->points[0], 128 + (((100 + 50 - 20) * 32766) >> 16));
    EXPECT_EQ(curve->phase1.x, 256);
    sineline_free(&curve);
}

TEST(SineLine, NegativePhaseSumsWrapIntoTheTurn)
{
    SineLine* curve = flat_curve(2);
    curve->amplitude1.y = 1 << 15;   // y swings by half the sine value
    curve->phase1.y = 3;
    // The second point's phase is 3 - 20 = -17, which wraps to table entry 1007.
    curve->step1.y = -20;
    sineline_compute(curve);
    EXPECT_EQ(curve->points[3], 128 + ((int64_t{1 << 15} * SINE_TABLE[1007]) >> 16));
    EXPECT_LT(curve->points[3], 128);

    // Advancing wraps in both directions: 0 - 1030 becomes 1018 after two turns are added, and
    // 1020 + 9 becomes 5.
    curve->speed1 = {-20, -1030, 0};
    curve->phase1 = {3, 0, 0};
    curve->phase2 = {1020, 0, 0};
    curve->speed2 = {9, 0, 0};
    sineline_advance(curve);
    EXPECT_EQ(curve->phase1.x, 1007);
    EXPECT_EQ(curve->phase1.y, 1018);
    EXPECT_EQ(curve->phase2.x, 5);
    sineline_free(&curve);
}

TEST(SineLine, RandomizeDrawsInFieldOrderWithinTheStatedRanges)
{
    SineLine* curve = sineline_new();
    for (unsigned seed = 1; seed <= 200; seed++) {
        srand(seed);
        // One number more than sineline_randomize uses: after it has run, the next rand() must
        // equal the nineteenth, which proves it took exactly 18.
        std::vector<int> draws(19);
        for (int& d : draws) d = rand();
        // The same seed again, so the curve receives the numbers just recorded.
        srand(seed);
        sineline_randomize(curve);
        EXPECT_EQ(rand(), draws[18]) << "exactly 18 draws";
        EXPECT_EQ(curve->phase1.x, draws[0] % 1024);
        EXPECT_EQ(curve->phase1.y, draws[1] % 1024);
        // The indices checked fit six draws per term, in the order phase, speed, step, each with x
        // before y.
        EXPECT_EQ(curve->step1.y, draws[5] % 8 + 4);
        EXPECT_EQ(curve->speed2.y, -2 - draws[9] % 8);
        EXPECT_EQ(curve->step3.y, draws[17] % 32 + 6);
        EXPECT_TRUE(curve->speed1.x >= 3 && curve->speed1.x <= 18);
        EXPECT_TRUE(curve->step2.x >= -19 && curve->step2.x <= -4);
        EXPECT_TRUE(curve->speed3.y >= 1 && curve->speed3.y <= 4);
    }
    // Amplitudes are a half, a quarter and an eighth of the size. Division gives -7 / 2 = -3,
    // where a shift would give -4.
    curve->size = {-7, 9, 0};
    sineline_randomize(curve);
    EXPECT_EQ(curve->amplitude1.x, -3);   // truncated towards zero
    EXPECT_EQ(curve->amplitude2.y, 2);
    EXPECT_EQ(curve->amplitude3.x, 0);
    sineline_free(&curve);
}

TEST(SineLine, FilledProfileFillsEveryColumnDownToTheBottom)
{
    srand(99);
    SineLine* curve = sineline_new();
    sineline_set_points(curve, 256);
    curve->position.y = 64;
    curve->size.y = 224;
    curve->colour = 0x402000;
    // The amplitudes add up to 144, so y swings by at most 72 around 112. With the position of 64
    // added, the profile stays between rows 104 and 247.
    curve->amplitude1.y = 64;   // the landscape's hills: they stay inside the image
    curve->amplitude2.y = 48;
    curve->amplitude3.y = 32;
    sineline_compute(curve);
    Image* image = img_new();
    img_resize(image, 256, 256);
    sineline_draw_filled(curve, image, 1);
    // Row of point k in the image. The index is clamped, so the outermost columns take themselves
    // as their missing neighbour.
    auto top = [&](int32_t k) { return 64 + curve->points[2 * std::clamp(k, 0, 255) + 1]; };
    for (int32_t x = 0; x < 256; x++) {
        // 256 stands for an empty column and fails the check below, as it lies beneath any row a
        // point can have.
        int32_t first = 256;
        for (int32_t y = 0; y < 256; y++)
            if (img_get_pixel(image, x, y) != 0) {
                first = y;
                break;
            }
        const int32_t own = std::max(top(x), 0);
        ASSERT_LE(first, own) << "column " << x;
        // Only the joining lines reach above the point, never past the neighbours.
        EXPECT_GE(first, std::min({top(x - 1), top(x), top(x + 1)})) << "column " << x;
        // The area would end at 64 + 224 = 288, below the image, so the fill has to reach the last
        // image row.
        for (int32_t y = first; y < 256; y++) ASSERT_EQ(img_get_pixel(image, x, y), 0x402000u) << x << "," << y;
    }
    img_destroy(&image);
    sineline_free(&curve);
}

TEST(SineLine, OnePointCurveDrawsOnlyTheFirstColumnAndWidthSpacesPoints)
{
    SineLine* curve = flat_curve(1);
    curve->size.y = 8;   // the point sits at 4, the fill ends at 7
    sineline_compute(curve);
    Image* image = img_new();
    img_resize(image, 16, 16);
    sineline_draw_filled(curve, image, 3);
    for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 16; x++)
            EXPECT_EQ(img_get_pixel(image, x, y), (x == 0 && y >= 4 && y <= 7) ? 0xFF0000u : 0u) << x << "," << y;
    // Three flat points with w = 3: columns 0 .. 6 filled from row 4, the last vertical at x = 6.
    sineline_set_points(curve, 3);
    // Zeroed again after the change of count, so that the three points are flat whatever the
    // amplitudes were.
    curve->amplitude1 = curve->amplitude2 = curve->amplitude3 = {0, 0, 0};
    sineline_compute(curve);
    img_fill(image, 0);
    sineline_draw_filled(curve, image, 3);
    for (int32_t x = 0; x < 16; x++) EXPECT_EQ(img_get_pixel(image, x, 4), x <= 6 ? 0xFF0000u : 0u) << x;
    // With w = 3 the points stand at x = 0, 3 and 6. Column 3 belongs to a point and is filled
    // down to row 7; column 4 lies between points and has only the joining line at row 4.
    EXPECT_EQ(img_get_pixel(image, 3, 7), 0xFF0000u);
    EXPECT_EQ(img_get_pixel(image, 4, 7), 0u);
    img_destroy(&image);
    sineline_free(&curve);
}

TEST(SineLine, RefusesNullCurvesAndEmptyPointCounts)
{
    SineLine* curve = sineline_new();
    // Each of the four calls below must report once, and the refused counts must leave the curve
    // with its 16 points.
    DiagCapture capture(sineline_diagnostics);
    sineline_compute(nullptr);
    sineline_advance(nullptr);
    sineline_set_points(curve, 0);
    sineline_set_points(curve, -4);
    EXPECT_EQ(capture.output(), "SINELINE error\nSINELINE error\nSINELINE error\nSINELINE error\n");
    EXPECT_EQ(curve->count, 16);
    sineline_free(&curve);
}

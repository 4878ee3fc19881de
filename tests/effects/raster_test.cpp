/*
 * Exercises a ring of colours that is scrolled by a fixed-point position and painted over an image
 * by rows or by columns. The position holds 65536 units per entry, so its whole part picks the
 * colour of the first row or column and raster_advance adds the speed to it. The tests set the
 * fields directly, make one call and read back pixels or the position; refused calls are
 * recognised by the text captured from raster_diagnostics.
 */
#include "effects/raster.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/diag_capture.h"

namespace {

// Gives each entry the colour 0x100 + index, so a pixel read back names the entry it came from.
// The colours are written after raster_set_count, because that call clears them.
Raster* raster_with(int32_t count)
{
    Raster* raster = raster_new();
    raster_set_count(raster, count);
    for (int32_t i = 0; i < count; i++) raster->colours[i] = static_cast<uint32_t>(0x100 + i);
    return raster;
}

}  // namespace

TEST(Raster, NewIsBlackWithASpeedFromRand)
{
    srand(42);
    const int expected_speed = rand() % 0xFFFFF + 0x10000;
    // Seeding again makes raster_new draw the same number that expected_speed was worked out from.
    srand(42);
    Raster* raster = raster_new();
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->count, 256);
    EXPECT_EQ(raster->position, 0);
    EXPECT_EQ(raster->speed, expected_speed);
    Image* image = img_new();
    // White first, so the zeros found below must have been painted by the raster.
    img_fill(image, 0xFFFFFF);
    raster_draw_rows(raster, image);
    for (size_t i = 0; i < img_pixel_count(image); i++) ASSERT_EQ(image->pixels[i], 0u);
    img_destroy(&image);
    raster_free(&raster);
    EXPECT_EQ(raster, nullptr);
}

TEST(Raster, RowsStartAtThePositionAndWrap)
{
    Raster* raster = raster_with(3);
    // The whole part is 2, so row 0 shows entry 2 and row 1 wraps to entry 0.
    raster->position = 2 * 65536 + 0xFFFF;   // the fraction does not count
    Image* image = img_new();
    img_resize(image, 5, 4);
    raster_draw_rows(raster, image);
    const uint32_t expected[] = {0x102, 0x100, 0x101, 0x102};
    for (int32_t y = 0; y < 4; y++)
        for (int32_t x = 0; x < 5; x++) EXPECT_EQ(img_get_pixel(image, x, y), expected[y]) << x << "," << y;
    raster_draw_columns(raster, image);
    EXPECT_EQ(img_get_pixel(image, 0, 3), 0x102u);
    EXPECT_EQ(img_get_pixel(image, 4, 0), 0x100u);   // (2 + 4) mod 3
    img_destroy(&image);
    raster_free(&raster);
}

TEST(Raster, Advance)
{
    // The expected value is position + speed brought back by whole spans, where a span is count *
    // 65536. From entry 0, a step of -7 entries with count 3 lands on entry 2. In the last case
    // the sum is 4294901759, beyond 32 bits, and two spans of 2147418112 leave 65535.
    struct Case {
        int32_t count, position, speed, expected;
    } cases[] = {
        {1536, 0, -0x20000, (1536 - 2) * 65536},
        {3, 0, -3 * 65536, 3 * 65536},          // exactly -span becomes span
        {3, 2 * 65536, 65536, 0},               // exactly span wraps to 0
        {3, 65536, 5 * 65536, 0},               // 6 entries on: twice round
        {3, 0, -7 * 65536, 2 * 65536},
        {3, 65536, 0x8000, 0x18000},
        {32767, 32767 * 65536, 0x7FFFFFFF, 65535},   // twice round, no overflow on the way
    };
    for (const Case& c : cases) {
        Raster* raster = raster_with(c.count);
        raster->position = c.position;
        raster->speed = c.speed;
        raster_advance(raster);
        EXPECT_EQ(raster->position, c.expected) << c.count << " " << c.position << " " << c.speed;
        raster_free(&raster);
    }
}

TEST(Raster, PositionOfSpanShowsColourZeroOnTop)
{
    Raster* raster = raster_with(3);
    // One advance leaves the position at 3 * 65536, one past the last entry, so drawing itself has
    // to wrap index 3 to 0.
    raster->speed = -3 * 65536;
    raster_advance(raster);
    Image* image = img_new();
    img_resize(image, 1, 2);
    raster_draw_rows(raster, image);
    EXPECT_EQ(img_get_pixel(image, 0, 0), 0x100u);
    EXPECT_EQ(img_get_pixel(image, 0, 1), 0x101u);
    img_destroy(&image);
    raster_free(&raster);
}

TEST(Raster, SetCountClearsAndRefusesImpossibleCounts)
{
    Raster* raster = raster_with(4);
    raster->position = 65536;
    raster_set_count(raster, 2);
    EXPECT_EQ(raster->count, 2);
    EXPECT_EQ(raster->position, 0);
    EXPECT_EQ(raster->colours[1], 0u);
    raster->colours[0] = 5;
    raster_clear(raster);
    EXPECT_EQ(raster->colours[0], 0u);
    {
        DiagCapture diag(raster_diagnostics);
        raster_set_count(raster, 0);
        raster_set_count(raster, RASTER_MAX_COUNT + 1);
        EXPECT_EQ(diag.output(), "RASTER error\nRASTER error\n");
    }
    EXPECT_EQ(raster->count, 2);
    raster_free(&raster);
}

TEST(Raster, MissingPartsAreRefused)
{
    DiagCapture diag(raster_diagnostics);
    raster_advance(nullptr);
    Raster* raster = raster_new();
    raster_draw_rows(raster, nullptr);
    // Count 0 and no colours: there is no entry to draw from. It lives on the stack, so it is not
    // handed to raster_free.
    Raster empty = {};
    Image* image = img_new();
    raster_draw_rows(&empty, image);
    img_destroy(&image);
    raster_free(&raster);
    EXPECT_EQ(diag.output(), "RASTER error\nRASTER error\nRASTER error\n");
}

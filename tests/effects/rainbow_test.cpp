/*
 * Checks the 1536-entry hue table and the ramp that rainbow_new builds from it. The first test
 * compares chosen entries around the segment edges, then walks the whole table as a ring. The
 * second reads the ramp back through sample_get and compares it with the same table read 512
 * entries further on.
 */
#include "effects/rainbow.h"

#include <gtest/gtest.h>

#include "audio/sample.h"

TEST(Rainbow, SixSegmentsOfSaturatedHues)
{
    struct Entry {
        int32_t index;
        uint32_t colour;
    };
    // Entries on both sides of a multiple of 256 share a colour, as one segment ends on the value
    // the next one starts from: 255 and 256 are both 0xFFFF00.
    const Entry entries[] = {{0, 0xFF0000},    {1, 0xFF0100},   {255, 0xFFFF00}, {256, 0xFFFF00}, {257, 0xFEFF00},
                             {511, 0x00FF00},  {512, 0x00FF00}, {767, 0x00FFFF}, {768, 0x00FFFF}, {1023, 0x0000FF},
                             {1024, 0x0000FF}, {1279, 0xFF00FF}, {1280, 0xFF00FF}, {1535, 0xFF0000}};
    for (const Entry& e : entries) EXPECT_EQ(RAINBOW_TABLE[e.index], e.colour) << e.index;
    for (int32_t i = 0; i < RAINBOW_SIZE; i++) {
        const uint32_t c = RAINBOW_TABLE[i];
        int full = 0, empty = 0;
        for (int shift : {0, 8, 16}) {
            full += ((c >> shift) & 0xFF) == 0xFF;
            empty += ((c >> shift) & 0xFF) == 0;
        }
        EXPECT_TRUE(c <= 0xFFFFFF && full >= 1 && empty >= 1) << i;
        // Neighbours differ by one step in exactly one channel, or not at all at a segment join.
        const uint32_t next = RAINBOW_TABLE[(i + 1) % RAINBOW_SIZE];
        int changed = 0;
        for (int shift : {0, 8, 16}) {
            const int d = std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((next >> shift) & 0xFF));
            EXPECT_LE(d, 1) << i;
            changed += d;
        }
        EXPECT_EQ(changed, i % 256 == 255 ? 0 : 1) << i;
    }
}

TEST(Rainbow, RampStartsAtGreenAndIsTheTableTurned)
{
    Sample* ramp = rainbow_new();
    ASSERT_NE(ramp, nullptr);
    ASSERT_EQ(ramp->count, RAINBOW_SIZE);
    for (int32_t i = 0; i < RAINBOW_SIZE; i++)
        EXPECT_EQ(static_cast<uint32_t>(sample_get(ramp, i)), RAINBOW_TABLE[(i + 512) % RAINBOW_SIZE]) << i;
    EXPECT_EQ(sample_get(ramp, 0), 0x00FF00);
    // Ramp entry 1023 reads table entry 1535 and ramp entry 1024 wraps to table entry 0; both are
    // pure red.
    EXPECT_EQ(sample_get(ramp, 1023), 0xFF0000);
    EXPECT_EQ(sample_get(ramp, 1024), 0xFF0000);
    EXPECT_EQ(sample_get(ramp, 1535), 0x00FF00);
    EXPECT_EQ(sample_get(ramp, 1280), 0xFFFF00);
    sample_free(&ramp);
}

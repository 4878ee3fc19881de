/*
 * Checks the 1024-entry sine table against a recomputed first quarter, then the symmetries that
 * give the other three, and last the index masking its users rely on. Exact values matter here,
 * since single and double precision disagree in places.
 */
#include "effects/sine.h"

#include <gtest/gtest.h>

#include <cmath>

// The first quarter recomputed with every step in single precision.
static int32_t single_precision_entry(int32_t i)
{
    // Each intermediate is a float, so std::sin takes its float overload. Adding 0.5 and
    // truncating rounds to nearest, as this quarter has no negative values.
    const float angle = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / 1024.0f;
    const float sine = std::sin(angle);
    const float scaled = sine * 32767.0f;
    const float rounded = scaled + 0.5f;
    return static_cast<int32_t>(rounded);
}

TEST(Sine, FirstQuarterFollowsTheSinglePrecisionRule)
{
    for (int32_t i = 0; i < 256; i++) EXPECT_EQ(SINE_TABLE[i], single_precision_entry(i)) << i;
    // Where single and double precision part ways.
    EXPECT_EQ(SINE_TABLE[129], 23312);
    EXPECT_EQ(SINE_TABLE[183], 29535);
    EXPECT_EQ(static_cast<int32_t>(32767.0 * std::sin(2.0 * M_PI * 129 / 1024) + 0.5), 23311);
}

TEST(Sine, MirrorsMakeTheRestOfTheTurn)
{
    EXPECT_EQ(SINE_SIZE, 1024);
    EXPECT_EQ(SINE_MASK, 1023);
    // The mirror lies between 255 and 256, so the peak 32766 appears twice and 32767 is never
    // reached.
    for (int32_t k = 0; k < 256; k++) EXPECT_EQ(SINE_TABLE[256 + k], SINE_TABLE[255 - k]) << k;
    for (int32_t k = 0; k < 512; k++) EXPECT_EQ(SINE_TABLE[512 + k], -SINE_TABLE[k]) << k;
    struct Entry {
        int32_t index, value;
    };
    const Entry entries[] = {{0, 0},       {1, 201},       {2, 402},       {255, 32766}, {256, 32766},
                             {257, 32765}, {511, 0},       {512, 0},       {767, -32766}, {768, -32766},
                             {1023, 0}};
    for (const Entry& e : entries) EXPECT_EQ(SINE_TABLE[e.index], e.value) << e.index;
    int32_t peak = 0;
    for (int16_t v : SINE_TABLE) peak = std::max<int32_t>(peak, v);
    EXPECT_EQ(peak, 32766);
}

TEST(Sine, MaskedAnglesWrapBothWays)
{
    // -1 & 1023 is 1023, so negative angles need no separate handling.
    EXPECT_EQ(SINE_TABLE[-1 & SINE_MASK], SINE_TABLE[1023]);
    EXPECT_EQ(SINE_TABLE[1024 & SINE_MASK], SINE_TABLE[0]);
    EXPECT_EQ(SINE_TABLE[(0 + SINE_SIZE / 4) & SINE_MASK], 32766);   // cosine of 0
    // 100 * -32766 / 32768 is about -99.99, which the shift takes down to -100.
    EXPECT_EQ(100 * SINE_TABLE[768] >> 15, -100);   // the shift rounds towards minus infinity
}

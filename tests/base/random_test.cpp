/*
 * Pins the generator's output bit for bit, from its default state and from a replaced state_a, and
 * checks that each generator keeps its own state.
 */
#include "base/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/diag_capture.h"

namespace {
std::vector<uint32_t> first_four(Random* generator)
{
    std::vector<uint32_t> values;
    for (int i = 0; i < 4; i++) values.push_back(random_next(generator));
    return values;
}
}  // namespace

TEST(Random, DefaultAndSeededSequences)
{
    struct Case {
        bool seeded;
        uint32_t state_a;
        std::vector<uint32_t> expected;
    } cases[] = {
        {false, 0, {0x1B2FFEBC, 0x31EBC414, 0x4FD5279D, 0x62F0BC37}},
        {true, 0x6789ABCD, {0x544EFFA0, 0xD2BD4252, 0x141EE5A6, 0x76149834}},
    };
    for (const Case& c : cases) {
        Random* generator = random_new();
        ASSERT_NE(generator, nullptr);
        // Only state_a is replaced; state_b keeps the value random_new gave it.
        if (c.seeded) generator->state_a = c.state_a;
        EXPECT_EQ(first_four(generator), c.expected);
        // The caller owns what random_new returns and releases it with plain free().
        free(generator);
    }
}

TEST(Random, StateAfterFirstStep)
{
    Random* generator = random_new();
    random_next(generator);
    EXPECT_EQ(generator->state_a, 0x1B2E7D45u);
    EXPECT_EQ(generator->state_b, 0x00018176u);
    EXPECT_EQ(generator->spare, 0xA5A5A5A5u);
    free(generator);
}

TEST(Random, GeneratorsAreIndependent)
{
    Random* a = random_new();
    Random* b = random_new();
    random_next(a);
    random_next(a);
    Random* c = random_new();
    // b has not been drawn from yet, so it must match the fresh c although a took two steps; state
    // shared between them would set b off.
    EXPECT_EQ(first_four(b), first_four(c));
    // a gives its third value here, b its fifth.
    EXPECT_NE(random_next(a), random_next(b));
    free(a);
    free(b);
    free(c);
}

TEST(Random, NullGeneratorYieldsZero)
{
    DiagCapture diag(random_diagnostics);
    EXPECT_EQ(random_next(nullptr), 0u);
    EXPECT_EQ(diag.output(), "RANDOM error\n");
}

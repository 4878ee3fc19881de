#include "base/wide.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The tests force each build in turn; a build the processor cannot run is
// refused and leaves the one in use.
TEST(Wide, ForcesOnlyBuildsTheProcessorRuns)
{
    const WideBuild was = wide_build();
    EXPECT_TRUE(wide_runs(was));
    EXPECT_TRUE(wide_force_build(WideBuild::plain));
    EXPECT_EQ(wide_build(), WideBuild::plain);
    const WideTable<int()> table = {{+[] { return 0; }, +[] { return 1; }, +[] { return 2; }, +[] { return 3; }, +[] { return 4; }}};
    EXPECT_EQ(table.in_use()(), 0);
    const bool avx512 = wide_force_build(WideBuild::avx512);
    EXPECT_EQ(avx512, wide_runs(WideBuild::avx512));
    EXPECT_EQ(wide_build(), avx512 ? WideBuild::avx512 : WideBuild::plain);
    EXPECT_EQ(table.in_use()(), avx512 ? 2 : 0);
    EXPECT_FALSE(wide_force_build(static_cast<WideBuild>(WIDE_BUILD_COUNT)));
    EXPECT_FALSE(wide_force_build(static_cast<WideBuild>(-1)));
    EXPECT_EQ(wide_build(), avx512 ? WideBuild::avx512 : WideBuild::plain);
    EXPECT_TRUE(wide_force_build(was));
}

TEST(Wide, NamesAreTheOnesTheEnvironmentTakes)
{
    for (int32_t b = 0; b < WIDE_BUILD_COUNT; b++) {
        WideBuild parsed = WideBuild::plain;
        ASSERT_TRUE(wide_parse_build(wide_build_name(static_cast<WideBuild>(b)), &parsed));
        EXPECT_EQ(parsed, static_cast<WideBuild>(b));
    }
    // Starts as avx2, not plain, so a failed parse that wrote a default of plain would show. Names
    // must match whole and in case: avx falls short of avx2, avx5120 runs past avx512.
    WideBuild unchanged = WideBuild::avx2;
    for (const char* bad : {"", "AVX2", "sse2", "avx", "avx5120"}) {
        EXPECT_FALSE(wide_parse_build(bad, &unchanged)) << bad;
        EXPECT_EQ(unchanged, WideBuild::avx2);
    }
    EXPECT_FALSE(wide_parse_build(nullptr, &unchanged));
}

// QUON_SIMD picks a build the processor runs; anything else falls back to
// the best build with one line saying why.
TEST(Wide, TheEnvironmentForcesABuildTheProcessorRuns)
{
    const char* note = nullptr;
    EXPECT_EQ(wide_build_for(nullptr, &note), wide_best_build());
    EXPECT_STREQ(note, "");
    EXPECT_EQ(wide_build_for("plain", &note), WideBuild::plain);
    EXPECT_STREQ(note, "");
    for (const char* name : {"avx2", "avx512", "wasm", "avx512_simde"}) {
        WideBuild asked = WideBuild::plain;
        ASSERT_TRUE(wide_parse_build(name, &asked));
        const WideBuild got = wide_build_for(name, &note);
        if (wide_runs(asked)) {
            EXPECT_EQ(got, asked);
            EXPECT_STREQ(note, "");
        } else {
            EXPECT_EQ(got, wide_best_build());
            EXPECT_NE(std::string(note).find("does not run it"), std::string::npos) << note;
        }
    }
    EXPECT_EQ(wide_build_for("fastest", &note), wide_best_build());
    EXPECT_NE(std::string(note).find("QUON_SIMD=fastest is not one of plain, avx2, avx512"), std::string::npos) << note;
}

#if defined(__x86_64__) && defined(__GNUC__)
TEST(Wide, TheBestBuildIsTheWidestTheProcessorHas)
{
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl");
    EXPECT_EQ(wide_best_build(), avx512 ? WideBuild::avx512 : avx2 ? WideBuild::avx2 : WideBuild::plain);
    EXPECT_EQ(wide_runs(WideBuild::avx2), avx2);
    EXPECT_FALSE(wide_runs(WideBuild::wasm));
#if defined(QUON_WIDE_SIMDE)
    // The test build's SIMDe build of the 64-byte loops runs wherever AVX2 does.
    EXPECT_EQ(wide_runs(WideBuild::avx512_simde), avx2);
#else
    EXPECT_FALSE(wide_runs(WideBuild::avx512_simde));
#endif
}

// The smoke run on an emulated processor without AVX2 (qemu) sets
// QUON_EXPECT_NO_AVX2: there the plain build must be the one chosen.
TEST(Wide, RunWithoutAvx2TakesThePlainBuild)
{
    // Being set is enough, whatever the value.
    if (!std::getenv("QUON_EXPECT_NO_AVX2")) GTEST_SKIP() << "only in the run on a processor without AVX2";
    EXPECT_FALSE(__builtin_cpu_supports("avx2"));
    EXPECT_EQ(wide_best_build(), WideBuild::plain);
    EXPECT_EQ(wide_build(), WideBuild::plain);
}
#endif

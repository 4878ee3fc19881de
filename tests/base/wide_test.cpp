#include "base/wide.h"

#include <gtest/gtest.h>

#include <string>

// The tests force each build in turn; a build the processor cannot run is
// refused and leaves the one in use.
TEST(Wide, ForcesOnlyBuildsTheProcessorRuns)
{
    const WideBuild was = wide_build();
    EXPECT_LE(was, wide_best_build());
    EXPECT_TRUE(wide_force_build(WideBuild::plain));
    EXPECT_EQ(wide_build(), WideBuild::plain);
    EXPECT_EQ(wide_pick(+[] { return 0; }, +[] { return 1; }, +[] { return 2; })(), 0);
    const bool avx512 = wide_force_build(WideBuild::avx512);
    EXPECT_EQ(avx512, wide_best_build() == WideBuild::avx512);
    EXPECT_EQ(wide_build(), avx512 ? WideBuild::avx512 : WideBuild::plain);
    EXPECT_FALSE(wide_force_build(static_cast<WideBuild>(3)));
    EXPECT_FALSE(wide_force_build(static_cast<WideBuild>(-1)));
    EXPECT_EQ(wide_build(), avx512 ? WideBuild::avx512 : WideBuild::plain);
    EXPECT_EQ(std::string(wide_build_name(WideBuild::avx2)), "AVX2");
    EXPECT_TRUE(wide_force_build(was));
}

#if defined(__x86_64__) && defined(__GNUC__)
TEST(Wide, TheBestBuildIsTheWidestTheProcessorHas)
{
    __builtin_cpu_init();
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl");
    const WideBuild expected = avx512 && __builtin_cpu_supports("avx2") ? WideBuild::avx512
                               : __builtin_cpu_supports("avx2")         ? WideBuild::avx2
                                                                        : WideBuild::plain;
    EXPECT_EQ(wide_best_build(), expected);
}
#endif

// A test fixture that runs its tests once per wide build of this program
// (base/wide.h), forcing the build for the test and restoring the one in
// use after it. A build the processor does not run is skipped, saying so.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "base/wide.h"

class EachWideBuild : public ::testing::TestWithParam<WideBuild> {
protected:
    void SetUp() override
    {
        was_ = wide_build();
        if (!wide_runs(GetParam()))
            GTEST_SKIP() << "this processor does not run the " << wide_build_name(GetParam()) << " build";
        ASSERT_TRUE(wide_force_build(GetParam()));
    }
    void TearDown() override { wide_force_build(was_); }

private:
    WideBuild was_ = WideBuild::plain;
};

// The builds this program has on its target.
#if defined(__x86_64__) && defined(QUON_WIDE_SIMDE)
#define WIDE_BUILDS_OF_TARGET \
    ::testing::Values(WideBuild::plain, WideBuild::avx2, WideBuild::avx512, WideBuild::avx512_simde)
#elif defined(__x86_64__)
#define WIDE_BUILDS_OF_TARGET ::testing::Values(WideBuild::plain, WideBuild::avx2, WideBuild::avx512)
#else
#define WIDE_BUILDS_OF_TARGET ::testing::Values(WideBuild::plain, WideBuild::wasm)
#endif

#define INSTANTIATE_EACH_WIDE_BUILD(suite)                               \
    INSTANTIATE_TEST_SUITE_P(Builds, suite, WIDE_BUILDS_OF_TARGET,        \
                             [](const ::testing::TestParamInfo<WideBuild>& info) { \
                                 return std::string(wide_build_name(info.param));  \
                             })

// The program's copy of glibc's generators against glibc itself: the C
// library's own functions are looked up past this program (RTLD_NEXT), so
// the copy that answers to rand()/random() here is held against the real one.
#include "base/libc_random.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Glibc {
    long (*random)();
    void (*srandom)(unsigned);
    int (*rand)();
    void (*srand)(unsigned);
};

// Null when the C library's generators are not found past this program
// (not glibc, or a static link).
const Glibc* glibc()
{
#ifndef __GLIBC__
    return nullptr;
#endif
    static const Glibc found = {
        reinterpret_cast<long (*)()>(dlsym(RTLD_NEXT, "random")),
        reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_NEXT, "srandom")),
        reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand")),
        reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_NEXT, "srand")),
    };
    if (!found.random || !found.srandom || !found.rand || !found.srand) return nullptr;
    return &found;
}

// The start-up's two seeds, 0 (taken as 1), and seeds across the sign bit.
constexpr unsigned SEEDS[] = {0, 1, 2, 17713, 273880913, 4711, 127773, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu};

}  // namespace

TEST(LibcRandom, EverySeedDrawsGlibcsSequence)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "glibc is not this program's C library";
#endif
    const Glibc* real = glibc();
    ASSERT_NE(real, nullptr) << "glibc's random() not found past the program";
    // Not the copy found twice over.
    ASSERT_NE(reinterpret_cast<void*>(real->random), reinterpret_cast<void*>(&random));
    ASSERT_NE(reinterpret_cast<void*>(real->rand), reinterpret_cast<void*>(&rand));
    for (unsigned seed : SEEDS) {
        // rand() and random() share one state, srand() is srandom(): draw
        // through both names in turn, seeded through each in turn.
        srandom(seed);
        real->srand(seed);
        for (int n = 0; n < 2000; n++) {
            const long mine = n % 3 ? random() : rand();
            const long theirs = n % 2 ? real->random() : real->rand();
            ASSERT_EQ(mine, theirs) << "seed " << seed << ", draw " << n;
        }
        srand(seed);
        real->srandom(seed);
        for (int n = 0; n < 40; n++) ASSERT_EQ(libc_random_next(), real->random()) << "seed " << seed << ", draw " << n;
    }
}

TEST(LibcRandom, DrawsDoNotDependOnTheCLibrarysState)
{
    // glibc's published first draws after srand(1) (and so of an unseeded
    // program), which hold under any C library.
    const int32_t after_seed_1[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
    const Glibc* real = glibc();
    libc_random_seed(1);
    if (real) real->srandom(99);   // the C library's own state moves elsewhere
    for (int32_t expected : after_seed_1) {
        if (real) real->random();
        EXPECT_EQ(rand(), expected);
    }
    // Reseeding gives the sequence again from its start.
    srandom(1);
    EXPECT_EQ(random(), after_seed_1[0]);
    EXPECT_EQ(libc_random_next(), after_seed_1[1]);
}

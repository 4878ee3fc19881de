// Whole-buffer loops built once per vector width the processor may have.
//
// The image engine's loops come in three builds: plain (SSE2, every x86-64),
// AVX2 and AVX-512 (F, BW, VL). The widest one the processor runs is picked
// once, at the first call of wide_build(); every build gives the same words
// as the plain rule. wide_force_build lets the tests hold each build the
// machine can run against the plain references. WIDE_LOOP is the other,
// loader-picked form (plain and AVX2 through target_clones) that the sample
// loops use; it cannot be forced, so their plain builds are tested under an
// emulated processor without AVX2.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE_X86 1
#define WIDE_AVX2 __attribute__((target("avx2")))
#define WIDE_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
#else
#define WIDE_AVX2
#define WIDE_AVX512
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_LOOP
#endif

// A loop body forced inline into each build, so each has its own instructions.
#define WIDE_BODY inline __attribute__((always_inline))

enum class WideBuild : int32_t { plain = 0, avx2 = 1, avx512 = 2 };

// The widest build this processor runs.
WideBuild wide_best_build();
// The build in use: the best one unless a test forced another.
WideBuild wide_build();
// Tests only: uses the given build from now on. False, with nothing
// changed, when the processor cannot run it.
bool wide_force_build(WideBuild build);
const char* wide_build_name(WideBuild build);

// One of the three functions, by the build in use.
template <class F> inline F* wide_pick(F* plain, F* avx2, F* avx512)
{
    const WideBuild b = wide_build();
    return b == WideBuild::avx512 ? avx512 : b == WideBuild::avx2 ? avx2 : plain;
}

// name_plain, name_avx2 and name_avx512 from the one body name_body, and name
// choosing among them. params and args are parenthesised lists.
#define WIDE_BUILDS(name, params, args)                                          \
    static void name##_plain params { name##_body args; }                        \
    WIDE_AVX2 static void name##_avx2 params { name##_body args; }               \
    WIDE_AVX512 static void name##_avx512 params { name##_body args; }           \
    static void name params { wide_pick(name##_plain, name##_avx2, name##_avx512) args; }

// Whole-buffer loops built once per vector width, and the one choice among them.
//
// Every wide operation has a table with one entry per build: plain (16-byte
// vectors: SSE2, which every x86-64 has), AVX2 (32 bytes), AVX-512 (64 bytes,
// F + BW + VL) and wasm SIMD (16 bytes, for the browser build made with
// -msimd128 -msse2). A unit writes its loops once, in a file of its own, over
// the lane type of base/wide_lanes.h (or as plain loops the compiler
// vectorises), and base/wide_builds.h compiles that file once per build;
// WIDE_TABLE then names the builds of one loop. Every build gives the words
// of the plain per-pixel rule; the tests hold each build to it.
//
// The test build adds one more (QUON_WIDE_SIMDE): the AVX-512 build's own
// source with its intrinsics taken from SIMDe, for a processor with AVX2,
// so that the 64-byte loops are tested on a processor without AVX-512. It is
// never the best build; only a test or QUON_SIMD=avx512_simde picks it.
//
// The build in use is chosen once, at the first call: the widest one this
// processor runs, or the one that QUON_SIMD=plain|avx2|avx512 in the
// environment names (as libjpeg-turbo's JSIMD_FORCE*), so that a build can
// be compared or ruled out from outside the program. Tests force each build
// in turn with wide_force_build.
#pragma once

#include <cstdint>

enum class WideBuild : int32_t { plain = 0, avx2 = 1, avx512 = 2, wasm = 3, avx512_simde = 4 };
constexpr int32_t WIDE_BUILD_COUNT = 5;

// True when this program has the build and the processor runs it.
bool wide_runs(WideBuild build);
// The widest build this processor runs.
WideBuild wide_best_build();
// The build in use: QUON_SIMD's, else the best one, unless a test forced another.
WideBuild wide_build();
// Uses the given build from now on. False, with nothing changed, when the
// processor cannot run it.
bool wide_force_build(WideBuild build);
// "plain", "avx2", "avx512", "wasm", "avx512_simde": the names QUON_SIMD takes.
const char* wide_build_name(WideBuild build);
// The build a QUON_SIMD value names; false for any other text.
bool wide_parse_build(const char* name, WideBuild* build);

// The build a QUON_SIMD value asks for on this processor: the named one when
// it runs here, else the best one, with the line telling why in *note (empty
// when there is nothing to say). Null means the variable is not set.
WideBuild wide_build_for(const char* requested, const char** note);

// Index of the build in use, for the tables.
extern int32_t wide_chosen;   // -1 until chosen
int32_t wide_choose();
inline int32_t wide_index() { return wide_chosen >= 0 ? wide_chosen : wide_choose(); }

// One operation in every build, constant-initialised; call it through
// table.in_use()(...).
template <class F> struct WideTable {
    F* build[WIDE_BUILD_COUNT];
    F* in_use() const { return build[wide_index()]; }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE_X86 1
#endif

// The table of a loop that base/wide_builds.h compiled in this unit. A build
// this program does not have takes the plain entry (the processor never
// picks it).
#if defined(WIDE_X86) && defined(QUON_WIDE_SIMDE)
#define WIDE_TABLE(name) \
    { { &wide_plain::name, &wide_avx2::name, &wide_avx512::name, &wide_plain::name, &wide_avx512_simde::name } }
#elif defined(WIDE_X86)
#define WIDE_TABLE(name) \
    { { &wide_plain::name, &wide_avx2::name, &wide_avx512::name, &wide_plain::name, &wide_plain::name } }
#else
#define WIDE_TABLE(name) \
    { { &wide_plain::name, &wide_plain::name, &wide_plain::name, &wide_plain::name, &wide_plain::name } }
#endif

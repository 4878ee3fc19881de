// Compiles the loops file named by WIDE_LOOPS once per build of base/wide.h,
// into wide_plain, wide_avx2 and wide_avx512 (and, in the test build,
// wide_avx512_simde) inside this unit's anonymous namespace. Include it once per unit, after defining WIDE_LOOPS, and name
// the builds of a loop with WIDE_TABLE.
//
// In the loops file every function is WIDE_FN (and every lambda WIDE_LAMBDA):
// the build's target and always_inline, so each build gets its own
// instructions; V and its operations (base/wide_lanes.h) are the lanes of
// the build's width. The file includes nothing itself: what it needs from
// the library is included here or by the unit before this header.
#include "base/wide.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(WIDE_X86)
#include <immintrin.h>
#endif
#if defined(WIDE_X86) && defined(QUON_WIDE_SIMDE)
#include <simde/x86/avx512/types.h>
// SIMDe 0.7.4 subtracts bytes as signed vector elements, which wrap as the
// instruction does but which the undefined-behaviour sanitizer stops at.
extern "C" {
SIMDE_FUNCTION_ATTRIBUTES simde__m512i simde_mm512_sub_epi8(simde__m512i a, simde__m512i b)
    __attribute__((no_sanitize("signed-integer-overflow")));
}
#include <simde/x86/avx512.h>
#endif

#if !defined(WIDE_LOOPS)
#error "define WIDE_LOOPS, the file of loops to build"
#endif

namespace {

namespace wide_plain {
#define WIDE_LANE_BYTES 16
#define WIDE_FN inline __attribute__((always_inline))
#define WIDE_LAMBDA __attribute__((always_inline))
#include "base/wide_lanes.h"
#include WIDE_LOOPS
#undef WIDE_LANE_BYTES
#undef WIDE_FN
#undef WIDE_LAMBDA
}  // namespace wide_plain

#if defined(WIDE_X86)
namespace wide_avx2 {
#define WIDE_LANE_BYTES 32
#define WIDE_FN inline __attribute__((target("avx2"), always_inline))
#define WIDE_LAMBDA __attribute__((target("avx2"), always_inline))
#include "base/wide_lanes.h"
#include WIDE_LOOPS
#undef WIDE_LANE_BYTES
#undef WIDE_FN
#undef WIDE_LAMBDA
}  // namespace wide_avx2

namespace wide_avx512 {
#define WIDE_LANE_BYTES 64
#define WIDE_FN inline __attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline))
#define WIDE_LAMBDA __attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline))
#include "base/wide_lanes.h"
#include WIDE_LOOPS
#undef WIDE_LANE_BYTES
#undef WIDE_FN
#undef WIDE_LAMBDA
}  // namespace wide_avx512
#endif

#if defined(WIDE_X86) && defined(QUON_WIDE_SIMDE)
// The 64-byte lanes again, on SIMDe's AVX-512 for a processor with AVX2.
// Its 64-byte vectors pass between inlined functions only, so the note on
// their calling convention says nothing here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace wide_avx512_simde {
#define WIDE_LANE_BYTES 64
#define WIDE_SIMDE 1
#define WIDE_FN inline __attribute__((target("avx2"), always_inline))
#define WIDE_LAMBDA __attribute__((target("avx2"), always_inline))
#include "base/wide_lanes.h"
#include WIDE_LOOPS
#undef WIDE_LANE_BYTES
#undef WIDE_SIMDE
#undef WIDE_FN
#undef WIDE_LAMBDA
}  // namespace wide_avx512_simde
#pragma GCC diagnostic pop
#endif

}  // namespace

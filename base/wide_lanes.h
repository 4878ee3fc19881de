// The lanes of one build: V holds WIDE_LANE_BYTES bytes, V::words pixels,
// with the few byte and word operations the image loops use. Included by
// base/wide_builds.h once per build, inside the build's namespace; no
// include guard on purpose.
//
// nonzero_words(v) has bit i set when word i of v is not 0.
//
// stream(p, v) stores v at p, aligned to a vector, past the caches where
// the processor can; stream_fence() orders those stores before any later.
//
// Byte operations work on every byte of every word, the top byte too; the
// loops mask it where the rule clears it.

#if WIDE_LANE_BYTES == 64 && defined(WIDE_SIMDE)
// The AVX-512 build's source on SIMDe's emulation of its intrinsics.
using Raw = simde__m512i;
// Pastes the operation onto the prefix, so one set of 64-byte functions serves both sources:
// adds_epu8 becomes simde_mm512_adds_epu8 here and _mm512_adds_epu8 below. It is undefined after
// those functions because this header is included again.
#define WIDE_512(op) simde_mm512_##op
#elif WIDE_LANE_BYTES == 64
using Raw = __m512i;
#define WIDE_512(op) _mm512_##op
#elif WIDE_LANE_BYTES == 32
using Raw = __m256i;
#elif defined(__SSE2__)
using Raw = __m128i;
#else
// No SSE2 (a browser build without -msse2): the compiler's own vectors.
using Raw = uint8_t __attribute__((vector_size(16)));
#endif

struct V {
    Raw raw;
    // Pixels per vector, and so the step of a loop: 64 bytes give 16, 32 give 8, 16 give 4.
    static constexpr int64_t words = WIDE_LANE_BYTES / 4;
};

#if WIDE_LANE_BYTES == 64
// Takes any 4-byte aligned pixel address; only stream() needs p aligned to the whole vector.
WIDE_FN V load(const uint32_t* p) { return {WIDE_512(loadu_si512)(p)}; }
WIDE_FN void store(uint32_t* p, V v) { WIDE_512(storeu_si512)(p, v.raw); }
#if defined(WIDE_SIMDE)
// SIMDe has no streaming store at 64 bytes: a plain one.
WIDE_FN void stream(uint32_t* p, V v) { store(p, v); }
#else
// Faults when p is not 64-byte aligned.
WIDE_FN void stream(uint32_t* p, V v) { _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v.raw); }
#endif
WIDE_FN V splat(uint32_t w) { return {WIDE_512(set1_epi32)(static_cast<int>(w))}; }
WIDE_FN V operator&(V a, V b) { return {WIDE_512(and_si512)(a.raw, b.raw)}; }
WIDE_FN V operator|(V a, V b) { return {WIDE_512(or_si512)(a.raw, b.raw)}; }
WIDE_FN V operator^(V a, V b) { return {WIDE_512(xor_si512)(a.raw, b.raw)}; }
// ~a & b as a three-input logic op (GCC 12's andnot reads an undefined register).
WIDE_FN V andnot(V a, V b) { return {WIDE_512(ternarylogic_epi32)(a.raw, b.raw, b.raw, 0x0C)}; }
// Saturates per byte: 200 + 100 gives 255, with no carry into the neighbouring byte.
WIDE_FN V adds8(V a, V b) { return {WIDE_512(adds_epu8)(a.raw, b.raw)}; }
// Clamps at 0, so 10 - 20 gives 0, where sub8 wraps to 246.
WIDE_FN V subs8(V a, V b) { return {WIDE_512(subs_epu8)(a.raw, b.raw)}; }
WIDE_FN V sub8(V a, V b) { return {WIDE_512(sub_epi8)(a.raw, b.raw)}; }
// Rounds up, (a + b + 1) >> 1: the average of 3 and 4 is 4.
WIDE_FN V avg8(V a, V b) { return {WIDE_512(avg_epu8)(a.raw, b.raw)}; }
// Shifts 16-bit halves, so low bits of each odd byte drop into the byte below: 0x0180 >> 1 is
// 0x00C0. A caller that wants a per-byte shift must mask those bits off.
WIDE_FN V srl16(V a, int32_t n) { return {WIDE_512(srl_epi16)(a.raw, _mm_cvtsi32_si128(n))}; }
// Tests whole words: a word of s with any bit set is kept entire, its zero bytes included, and
// only a word equal to 0 takes d. The mask marks the nonzero words, and mask_blend takes its last
// operand there.
WIDE_FN V unless_zero(V s, V d) { return {WIDE_512(mask_blend_epi32)(WIDE_512(test_epi32_mask)(s.raw, s.raw), d.raw, s.raw)}; }
WIDE_FN V replace_equal(V p, V key, V value)
{
    return {WIDE_512(mask_blend_epi32)(WIDE_512(cmpeq_epi32_mask)(p.raw, key.raw), p.raw, value.raw)};
}
WIDE_FN bool all_zero(V a) { return WIDE_512(test_epi32_mask)(a.raw, a.raw) == 0; }
// Streaming stores are weakly ordered, so without the fence a later store could become visible
// before them.
WIDE_FN void stream_fence() { _mm_sfence(); }
WIDE_FN uint32_t nonzero_words(V a) { return WIDE_512(test_epi32_mask)(a.raw, a.raw); }
#undef WIDE_512
#elif WIDE_LANE_BYTES == 32
WIDE_FN V load(const uint32_t* p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))}; }
WIDE_FN void store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v.raw); }
WIDE_FN void stream(uint32_t* p, V v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v.raw); }
WIDE_FN V splat(uint32_t w) { return {_mm256_set1_epi32(static_cast<int>(w))}; }
WIDE_FN V operator&(V a, V b) { return {_mm256_and_si256(a.raw, b.raw)}; }
WIDE_FN V operator|(V a, V b) { return {_mm256_or_si256(a.raw, b.raw)}; }
WIDE_FN V operator^(V a, V b) { return {_mm256_xor_si256(a.raw, b.raw)}; }
WIDE_FN V andnot(V a, V b) { return {_mm256_andnot_si256(a.raw, b.raw)}; }
WIDE_FN V adds8(V a, V b) { return {_mm256_adds_epu8(a.raw, b.raw)}; }
WIDE_FN V subs8(V a, V b) { return {_mm256_subs_epu8(a.raw, b.raw)}; }
WIDE_FN V sub8(V a, V b) { return {_mm256_sub_epi8(a.raw, b.raw)}; }
WIDE_FN V avg8(V a, V b) { return {_mm256_avg_epu8(a.raw, b.raw)}; }
WIDE_FN V srl16(V a, int32_t n) { return {_mm256_srl_epi16(a.raw, _mm_cvtsi32_si128(n))}; }
WIDE_FN V unless_zero(V s, V d)
{
    // The mask marks the zero words, the reverse of the 64-byte form, so d is the operand chosen
    // where it is set. The compare fills a whole word with ones, which keeps its four bytes
    // together in the bytewise blend.
    return {_mm256_blendv_epi8(s.raw, d.raw, _mm256_cmpeq_epi32(s.raw, _mm256_setzero_si256()))};
}
WIDE_FN V replace_equal(V p, V key, V value)
{
    return {_mm256_blendv_epi8(p.raw, value.raw, _mm256_cmpeq_epi32(p.raw, key.raw))};
}
WIDE_FN bool all_zero(V a) { return _mm256_testz_si256(a.raw, a.raw) != 0; }
WIDE_FN void stream_fence() { _mm_sfence(); }
WIDE_FN uint32_t nonzero_words(V a)
{
    // The compare marks zero words, so the gathered sign bits are inverted, and 0xFF drops the
    // upper bits that the inversion set. With only word 2 nonzero, movemask gives 0xFB and the
    // result is 0x04.
    return ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a.raw, _mm256_setzero_si256())))) & 0xFFu;
}
#elif defined(__SSE2__)
WIDE_FN V load(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
WIDE_FN void store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.raw); }
WIDE_FN void stream(uint32_t* p, V v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v.raw); }
WIDE_FN V splat(uint32_t w) { return {_mm_set1_epi32(static_cast<int>(w))}; }
WIDE_FN V operator&(V a, V b) { return {_mm_and_si128(a.raw, b.raw)}; }
WIDE_FN V operator|(V a, V b) { return {_mm_or_si128(a.raw, b.raw)}; }
WIDE_FN V operator^(V a, V b) { return {_mm_xor_si128(a.raw, b.raw)}; }
WIDE_FN V andnot(V a, V b) { return {_mm_andnot_si128(a.raw, b.raw)}; }
WIDE_FN V adds8(V a, V b) { return {_mm_adds_epu8(a.raw, b.raw)}; }
WIDE_FN V subs8(V a, V b) { return {_mm_subs_epu8(a.raw, b.raw)}; }
WIDE_FN V sub8(V a, V b) { return {_mm_sub_epi8(a.raw, b.raw)}; }
WIDE_FN V avg8(V a, V b) { return {_mm_avg_epu8(a.raw, b.raw)}; }
WIDE_FN V srl16(V a, int32_t n) { return {_mm_srl_epi16(a.raw, _mm_cvtsi32_si128(n))}; }
// SSE2 has no blend instruction, so the choice is made with and, andnot and or. Each mask word
// must be all ones or all zeros, as cmpeq_epi32 leaves it; otherwise bits of both inputs mix.
WIDE_FN V select_words(__m128i mask, V yes, V no)
{
    return {_mm_or_si128(_mm_and_si128(mask, yes.raw), _mm_andnot_si128(mask, no.raw))};
}
WIDE_FN V unless_zero(V s, V d) { return select_words(_mm_cmpeq_epi32(s.raw, _mm_setzero_si128()), d, s); }
WIDE_FN V replace_equal(V p, V key, V value) { return select_words(_mm_cmpeq_epi32(p.raw, key.raw), value, p); }
// One mask bit per byte, so 0xFFFF means that all 16 bytes equal 0.
WIDE_FN bool all_zero(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a.raw, _mm_setzero_si128())) == 0xFFFF; }
WIDE_FN void stream_fence() { _mm_sfence(); }
WIDE_FN uint32_t nonzero_words(V a)
{
    return ~static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a.raw, _mm_setzero_si128())))) & 0xFu;
}
#else
using Words16 = uint32_t __attribute__((vector_size(16)));
using Halves16 = uint16_t __attribute__((vector_size(16)));
WIDE_FN V load(const uint32_t* p)
{
    V v;
    // memcpy reads the pixels without asking for 16-byte alignment or breaking the aliasing rules.
    std::memcpy(&v.raw, p, sizeof v.raw);
    return v;
}
WIDE_FN void store(uint32_t* p, V v) { std::memcpy(p, &v.raw, sizeof v.raw); }
WIDE_FN void stream(uint32_t* p, V v) { store(p, v); }
// The cast between vectors of equal size keeps the bits and converts no values.
WIDE_FN V from_words(Words16 w) { return {reinterpret_cast<Raw>(w)}; }
WIDE_FN Words16 as_words(V v) { return reinterpret_cast<Words16>(v.raw); }
WIDE_FN V splat(uint32_t w) { return from_words(Words16{w, w, w, w}); }
WIDE_FN V operator&(V a, V b) { return {a.raw & b.raw}; }
WIDE_FN V operator|(V a, V b) { return {a.raw | b.raw}; }
WIDE_FN V operator^(V a, V b) { return {a.raw ^ b.raw}; }
WIDE_FN V andnot(V a, V b) { return {~a.raw & b.raw}; }
WIDE_FN V adds8(V a, V b)
{
    const Raw s = a.raw + b.raw;
    // A wrapped sum is smaller than a, and the comparison then yields 0xFF, which the or turns
    // into 255: 200 + 100 wraps to 44, 44 < 200, result 255.
    return {s | reinterpret_cast<Raw>(s < a.raw)};
}
// Where a < b the comparison yields 0 and clears the wrapped difference.
WIDE_FN V subs8(V a, V b) { return {(a.raw - b.raw) & reinterpret_cast<Raw>(a.raw >= b.raw)}; }
WIDE_FN V sub8(V a, V b) { return {a.raw - b.raw}; }
// a + b equals 2 * (a | b) - (a ^ b), so this rounds up like the intrinsics without needing a
// ninth bit: for 3 and 4, 7 - (7 >> 1) = 4.
WIDE_FN V avg8(V a, V b) { return {(a.raw | b.raw) - ((a.raw ^ b.raw) >> 1)}; }
WIDE_FN V srl16(V a, int32_t n)
{
    // Keep n within 0 to 15: a vector shift by the full lane width or more is undefined here,
    // while the intrinsics give 0.
    return {reinterpret_cast<Raw>(reinterpret_cast<Halves16>(a.raw) >> static_cast<uint16_t>(n))};
}
WIDE_FN V unless_zero(V s, V d)
{
    const Words16 w = as_words(s);
    // The vector conditional chooses lane by lane, so it must run on Words16; on Raw it would
    // choose single bytes.
    return from_words(w != 0 ? w : as_words(d));
}
WIDE_FN V replace_equal(V p, V key, V value)
{
    const Words16 w = as_words(p);
    return from_words(w == as_words(key) ? as_words(value) : w);
}
WIDE_FN bool all_zero(V a)
{
    const Words16 w = as_words(a);
    return (w[0] | w[1] | w[2] | w[3]) == 0;
}
WIDE_FN uint32_t nonzero_words(V a)
{
    const Words16 w = as_words(a);
    // Shifts bind tighter than |, so each test lands on its own bit: words 0 and 3 nonzero give 1
    // | 8 = 9.
    return (w[0] != 0) | (w[1] != 0) << 1 | (w[2] != 0) << 2 | (w[3] != 0) << 3;
}
// Empty because stream() is an ordinary store in this build.
WIDE_FN void stream_fence() {}
#endif

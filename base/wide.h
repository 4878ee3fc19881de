// WIDE_LOOP builds a whole-buffer loop twice, plain and for AVX2, and the
// loader picks the one the processor runs; both give the same words.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_LOOP
#endif

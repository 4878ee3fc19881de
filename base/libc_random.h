// LIBC RANDOM: the program's own copy of glibc's rand()/random().
//
// glibc's TYPE_3 generator: an additive feedback generator over 31 words
// with the taps 3 apart, each draw the sum of two words without its lowest
// bit; srandom() fills the words with the Park-Miller "minimal standard"
// sequence of the seed (0 counts as 1) and throws the first 310 draws away.
// rand() and random() are the same generator, srand() is srandom(), and a
// program that never seeds draws as if seeded with 1.
//
// The unit defines the C library's own names (rand, srand, random, srandom),
// which the linker takes before the C library's: every draw of the program,
// and every seed a test sets through those names, reaches this copy, so the
// same seeds give the same frames under any C library (musl in the browser
// build draws other numbers). One thread only, like the draws themselves.
#pragma once

#include <cstdint>

void libc_random_seed(uint32_t seed);   // srand(), srandom()
int32_t libc_random_next();             // rand(), random(): 0 ... 2^31 - 1

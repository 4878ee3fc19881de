#include "base/libc_random.h"

// No <cstdlib> here: its declarations of the names below differ between C
// libraries (glibc's are noexcept in C++, musl's are not).

namespace {

constexpr int32_t DEGREE = 31;     // words of state
constexpr int32_t SEPARATION = 3;  // the front tap runs this far ahead of the rear one

struct Generator {
    int32_t words[DEGREE];
    int32_t front;   // index of the word that takes the sum
    int32_t rear;
};

constexpr int32_t step(Generator& g)
{
    const uint32_t sum = static_cast<uint32_t>(g.words[g.front]) + static_cast<uint32_t>(g.words[g.rear]);
    g.words[g.front] = static_cast<int32_t>(sum);
    g.front = g.front + 1 == DEGREE ? 0 : g.front + 1;
    g.rear = g.rear + 1 == DEGREE ? 0 : g.rear + 1;
    return static_cast<int32_t>(sum >> 1);   // the lowest bit is the weakest
}

constexpr Generator seeded(uint32_t seed)
{
    Generator g{};
    if (seed == 0) seed = 1;
    int32_t word = static_cast<int32_t>(seed);
    g.words[0] = word;
    for (int32_t i = 1; i < DEGREE; i++) {
        // 16807 * word mod (2^31 - 1) without overflow (Schrage's method).
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        g.words[i] = word;
    }
    g.front = SEPARATION;
    g.rear = 0;
    for (int32_t i = 0; i < 10 * DEGREE; i++) step(g);
    return g;
}

constinit Generator generator = seeded(1);

}  // namespace

void libc_random_seed(uint32_t seed) { generator = seeded(seed); }

int32_t libc_random_next() { return step(generator); }

extern "C" {
int rand() { return libc_random_next(); }
long random() { return libc_random_next(); }
void srand(unsigned seed) { libc_random_seed(seed); }
void srandom(unsigned seed) { libc_random_seed(seed); }
}

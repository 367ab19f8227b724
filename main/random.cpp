// glibc's default generator (TYPE_3): 31 words of additive feedback, x[i] = x[i-3] +
// x[i-31] modulo 2^32, returned shifted right by one; the words are seeded by the
// Park-Miller generator (16807 modulo 2^31-1, Schrage's method) and the first 310
// results are thrown away.
#include "main/random.h"

#include <cstdint>

namespace {

constexpr int degree = 31, separation = 3, discarded = 310;

struct generator {
    uint32_t state[degree];
    int front = separation, rear = 0;   // the words x[i-3] and x[i-31] of the next result

    explicit generator(unsigned seed) { reseed(seed); }

    void reseed(unsigned seed) {
        if (seed == 0) seed = 1;
        state[0] = seed;
        // The library keeps the seed as a signed 32-bit word: seeds from 2^31 on start negative.
        int64_t word = static_cast<int32_t>(seed);
        for (int i = 1; i < degree; ++i) {
            const int64_t hi = word / 127773, lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0) word += 2147483647;
            state[i] = static_cast<uint32_t>(word);
        }
        front = separation;
        rear = 0;
        for (int i = 0; i < discarded; ++i) next();
    }

    int next() {
        state[front] += state[rear];   // unsigned: wraps without undefined behaviour
        const int result = static_cast<int>(state[front] >> 1);
        front = (front + 1) % degree;
        rear = (rear + 1) % degree;
        return result;
    }
};

generator show_random(1);

}  // namespace

int demo_rand() { return show_random.next(); }

void demo_srand(unsigned seed) { show_random.reseed(seed); }

// The colour plasma of the metaballs and the logo walks each screen row from right
// to left through its wave tables (one at twice the step). These copies of the
// tables let a row be computed left to right with every table read forward and
// contiguously, without the 511 masks, so that the compiler can use whole-vector
// loads; the values read are exactly those of the masked indices.
#pragma once
#include <cstdint>
#include <cstring>

#include "main/shared_tables.h"

struct plasma_tables {
    int rev1[1536], rev3[1536];           // stab1, stab3 backwards: rev[i] = stab[(1535 - i) & 511]
    int fwd2[1536];                       // stab2 three times over
    int rev2_even[768], rev2_odd[768];    // stab2 backwards, entries 0, 2, 4 ... and 1, 3, 5 ...

    void build() {
        int rev2[1536];
        for (int i = 0; i < 1536; ++i) {
            rev1[i] = stab1[(1535 - i) & 511];
            rev3[i] = stab3[(1535 - i) & 511];
            rev2[i] = stab2[(1535 - i) & 511];
            fwd2[i] = stab2[i & 511];
        }
        for (int k = 0; k < 768; ++k) {
            rev2_even[k] = rev2[2 * k];
            rev2_odd[k] = rev2[2 * k + 1];
        }
    }
};

// One row's four table runs, for the pixel at column c counted from the right end of
// the row, c = 319 - X with X the position in the run:
//   stab1[(k2 + c) & 511], stab2[(2c + a) & 511], stab2[(b - c) & 511], stab3[(j2 + c) & 511].
struct plasma_row {
    const int *s1, *s2twice, *s2, *s3;
};

inline plasma_row plasma_row_at(const plasma_tables& t, int k2, int a, int b, int j2) {
    const int q = 897 - (a & 511);   // stab2[(a + 638 - 2X) & 511] is rev2[q + 2X]
    return plasma_row{t.rev1 + 1216 - (k2 & 511), (q & 1 ? t.rev2_odd : t.rev2_even) + (q >> 1),
                      t.fwd2 + ((b - 319) & 511), t.rev3 + 1216 - (j2 & 511)};
}

// The same tables in 16 bits, where the sums of a row fit (checked as they are
// copied): twice the pixels a vector.
struct plasma_tables16 {
    int16_t rev1[1536], rev3[1536], fwd2[1536], rev2_even[768], rev2_odd[768];

    bool copy(const plasma_tables& t) {
        bool fits = true;
        auto put = [&fits](int16_t* to, const int* from, int n) {
            for (int i = 0; i < n; ++i) {
                fits = fits && from[i] >= -8192 && from[i] < 8192;
                to[i] = static_cast<int16_t>(from[i]);
            }
        };
        put(rev1, t.rev1, 1536);
        put(rev3, t.rev3, 1536);
        put(fwd2, t.fwd2, 1536);
        put(rev2_even, t.rev2_even, 768);
        put(rev2_odd, t.rev2_odd, 768);
        return fits;
    }
};

struct plasma_row16 {
    const int16_t *s1, *s2twice, *s2, *s3;
};

inline plasma_row16 plasma_row_at(const plasma_tables16& t, int k2, int a, int b, int j2) {
    const int q = 897 - (a & 511);
    return plasma_row16{t.rev1 + 1216 - (k2 & 511), (q & 1 ? t.rev2_odd : t.rev2_even) + (q >> 1),
                        t.fwd2 + ((b - 319) & 511), t.rev3 + 1216 - (j2 & 511)};
}

// Both copies of the tables, rebuilt only when the shared wave tables change (tests
// change them; the show never does after the preload).
struct plasma_tables_kept {
    int seen[3][512];
    bool built = false, narrow = false;   // narrow: the 16-bit copy holds every value
    plasma_tables t;
    plasma_tables16 h;

    void refresh() {
        if (built && std::memcmp(seen[0], stab1, sizeof seen[0]) == 0 &&
            std::memcmp(seen[1], stab2, sizeof seen[1]) == 0 && std::memcmp(seen[2], stab3, sizeof seen[2]) == 0)
            return;
        std::memcpy(seen[0], stab1, sizeof seen[0]);
        std::memcpy(seen[1], stab2, sizeof seen[1]);
        std::memcpy(seen[2], stab3, sizeof seen[2]);
        t.build();
        narrow = h.copy(t);
        built = true;
    }
};

// The second effect: metaballs cut through a mirrored tiled texture to a plasma with
// the logo; three balls more every 36 frames, the first six of them flashed.
#include "fx/metaballs.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fx/plasma_rows.h"
#include "main/music.h"
#include "main/random.h"
#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "video/frames.h"
#include "video/pixels.h"

metaball blobs[max_blobs];
int nblobs = 0;

namespace {

constexpr int map_side = 192;
constexpr int map_bytes = map_side * map_side;
constexpr int flash6[6] = {50, 100, 50, 0, 0, 0};

}  // namespace

QUILLON_CLONES void mballadd(int diam) {
    // A full table takes no more balls: the show would only reach it after 32 cycles.
    if (nblobs >= max_blobs) return;
    metaball& b = blobs[nblobs];
    b.x = demo_rand() % 319;
    b.y = demo_rand() % 199;
    b.dx = demo_rand() % 8 - 4;
    b.dy = demo_rand() % 8 - 4;
    b.map = static_cast<unsigned char*>(std::malloc(map_bytes));
    if (!b.map) return;
    // The map depends only on the distance from its centre (96, 96): the rows and
    // columns past the centre repeat those before it, computed once.
    const double dd = 16 * diam * diam;
    for (int j = 0; j <= 96; ++j) {
        unsigned char* row = b.map + j * map_side;
        for (int i = 0; i <= 96; ++i) {
            const int d = (j - 96) * (j - 96) + (i - 96) * (i - 96) + 1;
            const double q = dd / d;
            const double m = q * q;
            row[i] = static_cast<unsigned char>(m >= 255.0 ? 255 : static_cast<int>(m));
        }
        for (int i = 97; i < map_side; ++i) row[i] = row[192 - i];
    }
    for (int j = 97; j < map_side; ++j) std::memcpy(b.map + j * map_side, b.map + (192 - j) * map_side, map_side);
    ++nblobs;
}

void updmballs() {
    for (int n = 0; n < nblobs; ++n) {
        metaball& b = blobs[n];
        b.x += b.dx;
        b.y += b.dy;
        if (b.x > 319) {
            b.x = 319;
            b.dx = -b.dx;
        } else if (b.x < 0) {
            b.x = 0;
            b.dx = -b.dx;
        }
        if (b.y > 199) {
            b.y = 199;
            b.dy = -b.dy;
        } else if (b.y < 0) {
            b.y = 0;
            b.dy = -b.dy;
        }
    }
}

namespace {

// Saturating byte additions, 16 at a time where the CPU has them (every x86-64 does).
inline void addrow(unsigned char* field, const unsigned char* row, int n) {
    int k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= n; k += 16) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + k));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(field + k), _mm_adds_epu8(f, m));
    }
#endif
    for (; k < n; ++k) {
        const int s = field[k] + row[k];
        field[k] = static_cast<unsigned char>(s > 255 ? 255 : s);
    }
}

}  // namespace

// Each map row is one contiguous run of the linear field, so a ball near the left or
// right edge spills into the neighbouring row; only the ends of the field clip.
void domballs(unsigned char* field) {
    for (int n = 0; n < nblobs; ++n) {
        const metaball& b = blobs[n];
        const int top = b.y - 96;
        const int firstmap = top >= 0 ? 0 : -top;
        const int firstrow = top >= 0 ? top : 0;
        int start = static_cast<int>(mul320[firstrow]) + b.x - 96;
        for (int j = firstmap; j < map_side; ++j, start += 320) {
            if (start >= frame_plane) break;
            const unsigned char* row = b.map + j * map_side;
            const int k0 = start < 0 ? -start : 0;
            const int k1 = start + map_side > frame_plane ? frame_plane - start : map_side;
            addrow(field + start + k0, row + k0, k1 - k0);
        }
    }
}

void clearballs() {
    for (int n = 0; n < nblobs; ++n) {
        std::free(blobs[n].map);
        blobs[n].map = nullptr;
    }
    nblobs = 0;
}

void togliball(int quale) {
    if (quale < 1 || quale > nblobs || quale > 20) return;
    std::free(blobs[quale - 1].map);
    for (int n = quale - 1; n + 1 < nblobs; ++n) blobs[n] = blobs[n + 1];
    --nblobs;
    blobs[nblobs].map = nullptr;
}

namespace fx {

namespace {

// Only the upper limit: a sum below 0 keeps its low 8 bits.
inline void plasmarow(const plasma_row& p, int row0, int row1, const unsigned char* __restrict e,
                      unsigned char* __restrict r, unsigned char* __restrict g, unsigned char* __restrict b) {
    const int* __restrict s1 = p.s1;
    const int* __restrict s2twice = p.s2twice;
    const int* __restrict s2 = p.s2;
    const int* __restrict s3 = p.s3;
    for (int X = 0; X < 320; ++X) {
        const int c0 = (row0 + s1[X]) >> 2;
        const int c1 = (row1 + s2twice[X]) >> 2;
        const int c2 = (s2[X] + s3[X]) >> 2;
        const int l = e[X];
        const int vr = c0 + l + c1, vg = c1 + l + c2, vb = c2 + l + c0;
        r[X] = static_cast<unsigned char>(vr > 255 ? 255 : vr);
        g[X] = static_cast<unsigned char>(vg > 255 ? 255 : vg);
        b[X] = static_cast<unsigned char>(vb > 255 ? 255 : vb);
    }
}

}  // namespace

// Computed upside down and mirrored (x, y count from the bottom right) while the logo
// stays upright. Divisions by 4 are arithmetic shifts: stab2 holds negative values.
QUILLON_CLONES void plasmalogo(int i1, int j1, int k1) {
    static plasma_tables t;
    t.build();
    unsigned char* r = vesabuffer;
    unsigned char* g = vesabuffer + frame_plane;
    unsigned char* bl = vesabuffer + 2 * frame_plane;
    for (int Y = 198; Y >= 1; --Y) {
        const int y = 199 - Y;
        const int i2 = stab1[(j1 + y) & 511];
        const int j2 = stab1[(i1 + y) & 511];
        const int k2 = stab2[(k1 + y + 320) & 511];
        const int row0 = stab3[(j2 + y) & 511];
        const int row1 = stab1[(k2 + y) & 511];
        const plasma_row p = plasma_row_at(t, k2, -y - i2, 2 * y + i2, j2);
        const int o = 320 * Y;
        plasmarow(p, row0, row1, envlogo + o, r + o, g + o, bl + o);
    }
    for (int p = 0; p < 3; ++p) {
        std::memset(vesabuffer + p * frame_plane, 0, 320);
        std::memset(vesabuffer + p * frame_plane + 199 * 320, 0, 320);
    }
}

namespace {

inline void envpixel(unsigned char* out, const unsigned char* emap, int o, int row, int col, int left, int right,
                     int up, int down) {
    const int u = (2 * (left - right) - (col + 1)) & 127;
    const int v = (2 * (up - down) - (row + 1)) & 127;
    const int t = 128 * v + u;
    out[o] = emap[t];
    out[frame_plane + o] = emap[16384 + t];
    out[2 * frame_plane + o] = emap[32768 + t];
}

}  // namespace

// The first row looks one row above the field and the first pixel one byte before it;
// those reads see a flat 0.
QUILLON_CLONES void _env(const unsigned char* emap, const unsigned char* field) {
    unsigned char* const out = vesabuffer;
    for (int col = 0; col < 320; ++col) {
        const int o = col;
        if (field[o + 320] == 255) continue;
        envpixel(out, emap, o, 0, col, col > 0 ? field[o - 1] : 0, field[o + 1], 0, field[o + 320]);
    }
    int o = 320;
    for (int row = 1; row < 199; ++row)
        for (int col = 0; col < 320; ++col, ++o) {
            if (field[o + 320] == 255) continue;
            envpixel(out, emap, o, row, col, field[o - 1], field[o + 1], field[o - 320], field[o + 320]);
        }
}

}  // namespace fx

void blobsfx() {
    int i1 = 400, j1 = -300, k1 = 100;
    unsigned char* field = buffer;

    std::memset(vesabuffer, 0, frame_bytes);
    for (int n = 0; n < 3; ++n) mballadd(10);

    auto frame = [&](int flashamount) {
        i1 -= 4;
        j1 += 2;
        k1 -= 1;
        fx::plasmalogo(i1, j1, k1);
        std::memset(field, 0, frame_plane);
        updmballs();
        domballs(field);
        fx::_env(emap, field);
        if (flashamount >= 0) flash(flashamount, vesabuffer);
        blitnoblur();
    };

    while (curr_effect <= 3) {
        for (int n = 0; n < 3; ++n) mballadd(30);
        for (int z = 0; z < 6; ++z) frame(flash6[z]);
        for (int z = 0; z < 30; ++z) frame(-1);
    }

    clearballs();
}

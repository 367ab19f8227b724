// The second effect: metaballs cut through a mirrored tiled texture to a plasma with
// the logo; three balls more every 36 frames, the first six of them flashed.
#include "fx/metaballs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fx/plasma_rows.h"
#include "main/music.h"
#include "main/random.h"
#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "video/frames.h"
#include "video/path_table.h"
#include "video/pixels.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#elif defined(QUILLON_WASM_PATHS)
#include <wasm_simd128.h>
#endif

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

// The rows of a ball's map that land in the field: j0 .. j1 - 1, row j0 starting at
// linear offset start (negative for a ball whose first row begins before the field).
struct ball_rows {
    const unsigned char* map;
    int j0, j1, start;
};

// Each map row is one contiguous run of the linear field, so a ball near the left or
// right edge spills into the neighbouring row; only the ends of the field clip.
inline ball_rows rows_of(const metaball& b) {
    const int top = b.y - 96;
    const int firstmap = top >= 0 ? 0 : -top;
    const int firstrow = top >= 0 ? top : 0;
    const int start = static_cast<int>(mul320[firstrow]) + b.x - 96;
    const int rows_in_field = (frame_plane - start + 319) / 320;   // rows starting before its end
    return {b.map, firstmap, std::min(map_side, firstmap + rows_in_field), start};
}

inline void addrow_plain(unsigned char* field, const unsigned char* row, int n) {
    for (int k = 0; k < n; ++k) {
        const int s = field[k] + row[k];
        field[k] = static_cast<unsigned char>(s > 255 ? 255 : s);
    }
}

// Every ball's rows through add(field run, map run, length): the clip to the field.
template <class Add>
inline void stamp_all(unsigned char* field, Add add) {
    for (int n = 0; n < nblobs; ++n) {
        const ball_rows r = rows_of(blobs[n]);
        int start = r.start;
        for (int j = r.j0; j < r.j1; ++j, start += 320) {
            const int k0 = start < 0 ? -start : 0;
            const int k1 = start + map_side > frame_plane ? frame_plane - start : map_side;
            add(field + start + k0, r.map + j * map_side + k0, k1 - k0);
        }
    }
}

}  // namespace

void domballs_plain(unsigned char* field) { stamp_all(field, addrow_plain); }

namespace {

#if defined(QUILLON_X86_PATHS)
// Saturating byte additions, 32 at a time (a whole map row is six steps), then 16.
__attribute__((target("avx2"))) inline void addrow_avx2(unsigned char* field, const unsigned char* row, int n) {
    int k = 0;
    for (; k + 32 <= n; k += 32) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field + k));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(field + k), _mm256_adds_epu8(f, m));
    }
    if (k + 16 <= n) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + k));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(field + k), _mm_adds_epu8(f, m));
        k += 16;
    }
    addrow_plain(field + k, row + k, n - k);
}

// The clip loop written out again: a function of the baseline target cannot take the
// AVX2 additions inline.
__attribute__((target("avx2"))) void domballs_avx2(unsigned char* field) {
    for (int n = 0; n < nblobs; ++n) {
        const ball_rows r = rows_of(blobs[n]);
        int start = r.start;
        for (int j = r.j0; j < r.j1; ++j, start += 320) {
            const int k0 = start < 0 ? -start : 0;
            const int k1 = start + map_side > frame_plane ? frame_plane - start : map_side;
            addrow_avx2(field + start + k0, r.map + j * map_side + k0, k1 - k0);
        }
    }
}

#endif

#if defined(QUILLON_WASM_PATHS)
inline void addrow_simd128(unsigned char* field, const unsigned char* row, int n) {
    int k = 0;
    for (; k + 16 <= n; k += 16)
        wasm_v128_store(field + k, wasm_u8x16_add_sat(wasm_v128_load(field + k), wasm_v128_load(row + k)));
    addrow_plain(field + k, row + k, n - k);
}

void domballs_simd128(unsigned char* field) { stamp_all(field, addrow_simd128); }
#endif

struct stamp_path {
    const char* name;
    bool (*runs)();
    void (*stamp)(unsigned char*);
};

const stamp_path stamp_paths[] = {
    {"plain", path_always, domballs_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, domballs_avx2},
#endif
#if defined(QUILLON_WASM_PATHS)
    {"simd128", path_always, domballs_simd128},
#endif
};

constinit path_table<stamp_path> stamp_table(stamp_paths);

}  // namespace

std::vector<const char*> domballs_paths() { return stamp_table.names(); }

bool domballs_path_select(const char* name) { return stamp_table.select(name); }

const char* domballs_path_current() { return stamp_table.current().name; }

void domballs(unsigned char* field) { stamp_table.current().stamp(field); }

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

namespace {

plasma_tables_kept tables_;

// Computed upside down and mirrored (x, y count from the bottom right) while the logo
// stays upright. Divisions by 4 are arithmetic shifts: stab2 holds negative values.
// The first and last rows are left black. row is a path's kernel for one row.
template <typename Tables, typename Row>
inline void plasma_field(int i1, int j1, int k1, const Tables& t, Row row) {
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
        const int o = 320 * Y;
        row(plasma_row_at(t, k2, -y - i2, 2 * y + i2, j2), row0, row1, envlogo + o, r + o, g + o, bl + o);
    }
    for (int p = 0; p < 3; ++p) {
        std::memset(vesabuffer + p * frame_plane, 0, 320);
        std::memset(vesabuffer + p * frame_plane + 199 * 320, 0, 320);
    }
}

}  // namespace

void plasmalogo_plain(int i1, int j1, int k1) {
    tables_.refresh();
    plasma_field(i1, j1, k1, tables_.t, plasmarow);
}

namespace {

#if defined(QUILLON_X86_PATHS)
void plasmarow_sse2(const plasma_row16& p, int row0, int row1, const unsigned char* e, unsigned char* r,
                    unsigned char* g, unsigned char* b) {
    const int16_t* const s1 = p.s1;
    const int16_t* const s2twice = p.s2twice;
    const int16_t* const s2 = p.s2;
    const int16_t* const s3 = p.s3;
    const __m128i r0 = _mm_set1_epi16(static_cast<int16_t>(row0)), r1 = _mm_set1_epi16(static_cast<int16_t>(row1));
    const __m128i top = _mm_set1_epi16(255), zero = _mm_setzero_si128();
    auto load = [](const int16_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    // Only the upper limit: below 0 the low 8 bits stay, as the plain loop's cast.
    auto clamp = [&top](__m128i v) { return _mm_and_si128(_mm_min_epi16(v, top), top); };
    for (int X = 0; X < 320; X += 16) {
        __m128i out[3][2];
        const __m128i logo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + X));
        for (int half = 0; half < 2; ++half) {
            const int x = X + 8 * half;
            const __m128i c0 = _mm_srai_epi16(_mm_add_epi16(r0, load(s1 + x)), 2);
            const __m128i c1 = _mm_srai_epi16(_mm_add_epi16(r1, load(s2twice + x)), 2);
            const __m128i c2 = _mm_srai_epi16(_mm_add_epi16(load(s2 + x), load(s3 + x)), 2);
            const __m128i l = half ? _mm_unpackhi_epi8(logo, zero) : _mm_unpacklo_epi8(logo, zero);
            out[0][half] = clamp(_mm_add_epi16(_mm_add_epi16(c0, l), c1));
            out[1][half] = clamp(_mm_add_epi16(_mm_add_epi16(c1, l), c2));
            out[2][half] = clamp(_mm_add_epi16(_mm_add_epi16(c2, l), c0));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r + X), _mm_packus_epi16(out[0][0], out[0][1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g + X), _mm_packus_epi16(out[1][0], out[1][1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + X), _mm_packus_epi16(out[2][0], out[2][1]));
    }
}

void plasmalogo_sse2(int i1, int j1, int k1) {
    tables_.refresh();
    if (!tables_.narrow) return plasmalogo_plain(i1, j1, k1);
    plasma_field(i1, j1, k1, tables_.h, plasmarow_sse2);
}
#endif

struct plasma_path {
    const char* name;
    bool (*runs)();
    void (*plasma)(int, int, int);
};

const plasma_path plasma_paths_table[] = {
    {"plain", path_always, plasmalogo_plain},
#if defined(QUILLON_X86_PATHS)
    {"sse2", path_always, plasmalogo_sse2},
#endif
};

constinit path_table<plasma_path> plasma_table(plasma_paths_table);

}  // namespace

std::vector<const char*> plasmalogo_paths() { return plasma_table.names(); }

bool plasmalogo_path_select(const char* name) { return plasma_table.select(name); }

const char* plasmalogo_path_current() { return plasma_table.current().name; }

void plasmalogo(int i1, int j1, int k1) { plasma_table.current().plasma(i1, j1, k1); }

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

// The first row looks one row above the field and the first pixel one byte before it;
// those reads see a flat 0.
void env_row0(const unsigned char* emap, const unsigned char* field) {
    unsigned char* const out = vesabuffer;
    for (int col = 0; col < 320; ++col) {
        const int o = col;
        if (field[o + 320] == 255) continue;
        envpixel(out, emap, o, 0, col, col > 0 ? field[o - 1] : 0, field[o + 1], 0, field[o + 320]);
    }
}

}  // namespace

void _env_plain(const unsigned char* emap, const unsigned char* field) {
    env_row0(emap, field);
    unsigned char* const out = vesabuffer;
    int o = 320;
    for (int row = 1; row < 199; ++row)
        for (int col = 0; col < 320; ++col, ++o) {
            if (field[o + 320] == 255) continue;
            envpixel(out, emap, o, row, col, field[o - 1], field[o + 1], field[o - 320], field[o + 320]);
        }
}

namespace {

#if defined(QUILLON_X86_PATHS)
template <int... q>
inline __m128i env_texels(const uint16_t* t, const unsigned char* plane, std::integer_sequence<int, q...>) {
    __m128i v = _mm_setzero_si128();
    ((v = _mm_insert_epi16(v, plane[t[2 * q]] | plane[t[2 * q + 1]] << 8, q)), ...);
    return v;
}

// Rows 1..198, 16 pixels a step (a row is 20 steps). The texture coordinates only
// matter modulo 128, so they are worked out in wrapping bytes; the texels are read
// one by one, and the pixels over a full field keep their bytes through a mask.
void _env_sse2(const unsigned char* emap, const unsigned char* field) {
    env_row0(emap, field);
    unsigned char* const out = vesabuffer;
    const __m128i lane = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const __m128i low7 = _mm_set1_epi8(127), full = _mm_set1_epi8(-1), zero = _mm_setzero_si128();
    auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    alignas(16) uint16_t t[16];
    int o = 320;
    for (int row = 1; row < 199; ++row) {
        const __m128i rowp1 = _mm_set1_epi8(static_cast<char>(row + 1));
        for (int col = 0; col < 320; col += 16, o += 16) {
            const __m128i down = load(field + o + 320);
            const __m128i keep = _mm_cmpeq_epi8(down, full);
            if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
            const __m128i dx = _mm_sub_epi8(load(field + o - 1), load(field + o + 1));
            const __m128i dy = _mm_sub_epi8(load(field + o - 320), down);
            const __m128i colp1 = _mm_add_epi8(lane, _mm_set1_epi8(static_cast<char>(col)));
            const __m128i u = _mm_and_si128(_mm_sub_epi8(_mm_add_epi8(dx, dx), colp1), low7);
            const __m128i v = _mm_and_si128(_mm_sub_epi8(_mm_add_epi8(dy, dy), rowp1), low7);
            _mm_store_si128(reinterpret_cast<__m128i*>(t),
                            _mm_or_si128(_mm_unpacklo_epi8(u, zero), _mm_slli_epi16(_mm_unpacklo_epi8(v, zero), 7)));
            _mm_store_si128(reinterpret_cast<__m128i*>(t + 8),
                            _mm_or_si128(_mm_unpackhi_epi8(u, zero), _mm_slli_epi16(_mm_unpackhi_epi8(v, zero), 7)));
            for (int p = 0; p < 3; ++p) {
                const __m128i texel = env_texels(t, emap + 16384 * p, std::make_integer_sequence<int, 8>{});
                __m128i* const at = reinterpret_cast<__m128i*>(out + p * frame_plane + o);
                const __m128i old = _mm_loadu_si128(at);
                _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, texel)));
            }
        }
    }
}
#endif

struct env_path {
    const char* name;
    bool (*runs)();
    void (*env)(const unsigned char*, const unsigned char*);
};

const env_path env_paths_table[] = {
    {"plain", path_always, _env_plain},
#if defined(QUILLON_X86_PATHS)
    {"sse2", path_always, _env_sse2},
#endif
};

constinit path_table<env_path> env_table(env_paths_table);

}  // namespace

std::vector<const char*> env_paths() { return env_table.names(); }

bool env_path_select(const char* name) { return env_table.select(name); }

const char* env_path_current() { return env_table.current().name; }

void _env(const unsigned char* emap, const unsigned char* field) { env_table.current().env(emap, field); }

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

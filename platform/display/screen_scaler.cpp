// Conversion and scaling of the card's memory into a 32-bit target. Nearest-neighbour
// writes every output row once, straight from its source row (the card's own 32-bit
// row, or that row converted once into a small buffer): the target, a shared-memory
// image the display server reads next, is never read back.
#include "platform/display/screen_scaler.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && defined(__GNUC__) && !defined(QUILLON_PLAIN_PATHS)
#include <immintrin.h>
#endif

namespace {

using format = screen_target_format;

uint32_t load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t pack(unsigned r, unsigned g, unsigned b, format f) {
    return r << f.red_shift | g << f.green_shift | b << f.blue_shift;
}

bool native(format f) { return f.red_shift == 16 && f.green_shift == 8 && f.blue_shift == 0; }

// Bytes B, G, R, unused into a target laid out the same way: the unused byte is dropped.
void bgrx_native(const unsigned char* src, uint32_t* out, int width, format) {
    for (int i = 0; i < width; ++i) out[i] = load32(src + 4 * i) & 0x00FFFFFFu;
}

void bgr_native(const unsigned char* src, uint32_t* out, int width, format) {
    for (int i = 0; i < width; ++i, src += 3) out[i] = src[0] | src[1] << 8 | src[2] << 16;
}

void bgrx_any(const unsigned char* src, uint32_t* out, int width, format f) {
    for (int i = 0; i < width; ++i, src += 4) out[i] = pack(src[2], src[1], src[0], f);
}

void bgr_any(const unsigned char* src, uint32_t* out, int width, format f) {
    for (int i = 0; i < width; ++i, src += 3) out[i] = pack(src[2], src[1], src[0], f);
}

// 15/16-bit components widened by repeating their top bits, so full scale stays 255.
unsigned widen5(unsigned v) { return v << 3 | v >> 2; }
unsigned widen6(unsigned v) { return v << 2 | v >> 4; }

void rgb565_any(const unsigned char* src, uint32_t* out, int width, format f) {
    for (int i = 0; i < width; ++i, src += 2) {
        unsigned v = src[0] | src[1] << 8;
        out[i] = pack(widen5(v >> 11), widen6(v >> 5 & 63), widen5(v & 31), f);
    }
}

void rgb555_any(const unsigned char* src, uint32_t* out, int width, format f) {
    for (int i = 0; i < width; ++i, src += 2) {
        unsigned v = src[0] | src[1] << 8;
        out[i] = pack(widen5(v >> 10 & 31), widen5(v >> 5 & 31), widen5(v & 31), f);
    }
}

screen_scaler::row_converter choose_converter(const vbe_current_mode& m, format f) {
    switch (m.bits_per_pixel) {
        case 32: return native(f) ? bgrx_native : bgrx_any;
        case 24: return native(f) ? bgr_native : bgr_any;
        default: return m.green_size == 6 ? rgb565_any : rgb555_any;
    }
}

// Both byte pairs of a pixel at once: each 16-bit lane holds one 8-bit channel times a
// weight out of 256, which cannot carry into the next lane.
uint32_t blend(uint32_t a, uint32_t b, unsigned w) {
    constexpr uint32_t lanes = 0x00FF00FFu;
    const unsigned v = 256 - w;
    uint32_t even = ((a & lanes) * v + (b & lanes) * w) >> 8 & lanes;
    uint32_t odd = ((a >> 8 & lanes) * v + (b >> 8 & lanes) * w) & ~lanes;
    return even | odd;
}

// Two rows mixed byte by byte: the plain form that compilers turn into 16-bit vector
// multiplies.
void mix_rows(const uint32_t* a, const uint32_t* b, uint32_t* out, int width, unsigned w) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    auto* po = reinterpret_cast<unsigned char*>(out);
    const unsigned v = 256 - w;
    for (int i = 0; i < 4 * width; ++i) po[i] = static_cast<unsigned char>((pa[i] * v + pb[i] * w) >> 8);
}

// The row stretch. Every path writes each output pixel once, straight from the source
// row; they differ only in how many pixels one shuffle makes.
void stretch_plain(const unsigned char* row, const screen_row_map& map, uint32_t keep, uint32_t* out) {
    const int* column = map.column.data();
    for (int x = 0; x < map.width; ++x) out[x] = load32(row + 4 * static_cast<ptrdiff_t>(column[x])) & keep;
}

// Smooth across, from output pixel from on: each its left source pixel mixed with the
// next.
void smooth_stretch_from(const uint32_t* c, const screen_row_map& map, const uint8_t* weight, uint32_t* out,
                         int from) {
    const int* column = map.column.data();
    for (int x = from; x < map.width; ++x) {
        const int p = column[x];
        const unsigned w = weight[x];
        out[x] = w ? blend(c[p], c[p + 1], w) : c[p];
    }
}

void smooth_stretch_plain(const uint32_t* c, const screen_row_map& map, const uint8_t* weight, uint32_t* out) {
    smooth_stretch_from(c, map, weight, out, 0);
}

#if defined(__SSE2__) && defined(__GNUC__) && !defined(QUILLON_PLAIN_PATHS)
#define QUILLON_SCALER_X86 1

void tail(const unsigned char* row, const screen_row_map& map, uint32_t keep, uint32_t* out, int from) {
    const int* column = map.column.data();
    for (int x = from; x < map.width; ++x) out[x] = load32(row + 4 * static_cast<ptrdiff_t>(column[x])) & keep;
}

__attribute__((target("ssse3"))) void stretch_ssse3(const unsigned char* row, const screen_row_map& map,
                                                     uint32_t keep, uint32_t* out) {
    const __m128i k = _mm_set1_epi32(static_cast<int>(keep));
    const int blocks = map.blocks4;
    const int* first = map.first4.data();
    const std::array<uint8_t, 16>* lanes = map.lanes4.data();
    auto* o = reinterpret_cast<__m128i*>(out);
    for (int b = 0; b < blocks; ++b) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * first[b]));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes[b].data()));
        _mm_storeu_si128(o + b, _mm_and_si128(_mm_shuffle_epi8(v, s), k));
    }
    tail(row, map, keep, out, 4 * blocks);
}

// 24-bit rows four pixels to a shuffle, as long as 16 bytes can be read.
__attribute__((target("ssse3"))) void bgr_native_ssse3(const unsigned char* src, uint32_t* out, int width,
                                                        format) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    int i = 0;
    for (; 3 * i + 16 <= 3 * width; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(v, spread));
    }
    bgr_native(src + 3 * i, out + i, width - i, format{});
}

__attribute__((target("avx2"))) void stretch_avx2(const unsigned char* row, const screen_row_map& map,
                                                   uint32_t keep, uint32_t* out) {
    const __m256i k = _mm256_set1_epi32(static_cast<int>(keep));
    const int blocks = map.blocks8;
    const int* first = map.first8.data();
    const std::array<int32_t, 8>* lanes = map.lanes8.data();
    auto* o = reinterpret_cast<__m256i*>(out);
    for (int b = 0; b < blocks; ++b) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * first[b]));
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[b].data()));
        _mm256_storeu_si256(o + b, _mm256_and_si256(_mm256_permutevar8x32_epi32(v, s), k));
    }
    tail(row, map, keep, out, 8 * blocks);
}

// Eight pixels mixed byte by byte as blend and mix_rows do, (a (256 - w) + b w) >> 8,
// in 16-bit lanes: the sum is at most 255 * 256, so neither the products nor the sum
// wrap. w_lo and w_hi hold each byte's weight in the order unpacklo and unpackhi put
// the bytes: pixels 0, 1 and 4, 5, then 2, 3 and 6, 7.
__attribute__((target("avx2"))) inline __m256i mix8_avx2(__m256i a, __m256i b, __m256i w_lo, __m256i w_hi) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_sub_epi16(full, w_lo)),
                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), w_lo));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_sub_epi16(full, w_hi)),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), w_hi));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// Blocks of 8 outputs: the left pixels from one window, the right ones from the same
// window a pixel on, the 8 weights spread to their bytes by two shuffles.
__attribute__((target("avx2"))) void smooth_stretch_avx2(const uint32_t* c, const screen_row_map& map,
                                                          const uint8_t* weight, uint32_t* out) {
    const __m256i spread_lo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,   //
                                               4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i spread_hi = _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1,   //
                                               6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const int blocks = map.blocks8;
    const int* first = map.first8.data();
    const std::array<int32_t, 8>* lanes = map.lanes8.data();
    for (int b = 0; b < blocks; ++b) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[b].data()));
        const auto* window = reinterpret_cast<const __m256i*>(c + first[b]);
        const __m256i left = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(window), s);
        const __m256i right = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + first[b] + 1)), s);
        int64_t w8;
        std::memcpy(&w8, weight + 8 * b, 8);
        const __m256i w = _mm256_set1_epi64x(w8);
        const __m256i w_lo = _mm256_shuffle_epi8(w, spread_lo), w_hi = _mm256_shuffle_epi8(w, spread_hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * b), mix8_avx2(left, right, w_lo, w_hi));
    }
    smooth_stretch_from(c, map, weight, out, 8 * blocks);
}

__attribute__((target("avx2"))) void mix_rows_avx2(const uint32_t* a, const uint32_t* b, uint32_t* out, int width,
                                                    unsigned w) {
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(w));
    int i = 0;
    for (; i + 8 <= width; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            mix8_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), weight, weight));
    mix_rows(a + i, b + i, out + i, width - i, w);
}

bool has_ssse3() { return __builtin_cpu_supports("ssse3"); }
bool has_avx2() { return __builtin_cpu_supports("avx2"); }
#endif

bool always() { return true; }

struct stretch_path {
    const char* name;
    bool (*runs)();
    screen_scaler::row_stretcher stretch;
    screen_scaler::row_converter bgr;   // 24-bit rows into the native layout
    screen_scaler::smooth_stretcher smooth_stretch;
    screen_scaler::row_mixer mix;
};

const stretch_path path_table[] = {
    {"plain", always, stretch_plain, bgr_native, smooth_stretch_plain, mix_rows},
#if defined(QUILLON_SCALER_X86)
    // Smooth scaling has one vector path, the AVX2 one.
    {"ssse3", has_ssse3, stretch_ssse3, bgr_native_ssse3, smooth_stretch_plain, mix_rows},
    {"avx2", has_avx2, stretch_avx2, bgr_native_ssse3, smooth_stretch_avx2, mix_rows_avx2},
#endif
};

const stretch_path* current_path = nullptr;

const stretch_path& path() {
    if (!current_path)
        for (const stretch_path& p : path_table)
            if (p.runs()) current_path = &p;
    return *current_path;
}

// Blocks of n outputs from the row's start, as long as each block's sources fit in one
// window of n pixels inside the source row (always so when enlarging, but near the end).
template <int n, typename Lanes>
int cut_blocks(const std::vector<int>& column, int src_w, std::vector<int>& first, std::vector<Lanes>& lanes) {
    const int width = static_cast<int>(column.size());
    first.clear();
    lanes.clear();
    for (int b = 0; n * (b + 1) <= width; ++b) {
        const int f = column[n * b];
        if (f + n > src_w || column[n * b + n - 1] - f >= n) break;
        Lanes l{};
        for (int i = 0; i < n; ++i) {
            const int lane = column[n * b + i] - f;
            if constexpr (n == 8) {
                l[i] = lane;
            } else {
                for (int byte = 0; byte < 4; ++byte) l[4 * i + byte] = static_cast<uint8_t>(4 * lane + byte);
            }
        }
        first.push_back(f);
        lanes.push_back(l);
    }
    return static_cast<int>(first.size());
}

// Output position i of n samples the source (size m) at its centre; nearest takes the
// pixel under it, smooth the two around it in 1/256 steps, held at the edges.
void nearest_map(int m, int n, std::vector<int>& map) {
    map.resize(n);
    for (int i = 0; i < n; ++i) map[i] = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * m / (2 * int64_t{n}));
}

void smooth_map(int m, int n, std::vector<int>& map, std::vector<uint8_t>& weight) {
    map.resize(n);
    weight.resize(n);
    for (int i = 0; i < n; ++i) {
        int64_t pos = (2 * static_cast<int64_t>(i) + 1) * m * 256 / (2 * int64_t{n}) - 128;
        pos = std::max<int64_t>(pos, 0);
        int p = static_cast<int>(pos >> 8);
        int w = static_cast<int>(pos & 255);
        if (p >= m - 1) {
            p = m - 1;
            w = 0;
        }
        map[i] = p;
        weight[i] = static_cast<uint8_t>(w);
    }
}

}  // namespace

std::vector<const char*> screen_scaler_paths() {
    std::vector<const char*> names;
    for (const stretch_path& p : path_table)
        if (p.runs()) names.push_back(p.name);
    return names;
}

bool screen_scaler_path_select(const char* name) {
    for (const stretch_path& p : path_table)
        if (std::strcmp(p.name, name) == 0 && p.runs()) {
            current_path = &p;
            return true;
        }
    return false;
}

const char* screen_scaler_path_current() { return path().name; }

bool screen_integer_factors(int out_w, int out_h, const vbe_current_mode& m, bool crt_aspect, screen_factors& f) {
    if (out_w <= 0 || out_h <= 0 || m.width <= 0 || m.height <= 0) return false;
    const bool stretch = crt_aspect && m.width * 5 == m.height * 8;
    for (int x = out_w / m.width; x >= 1; --x) {
        const int y = stretch ? (12 * x + 5) / 10 : x;
        if (m.height * y > out_h) continue;
        f.x = x;
        f.y = y;
        f.square = stretch && x == y;
        // Square pixels after all: then the largest square ones that fit (3x3, not 2x2,
        // where 3x4 is too tall), the same shape larger.
        if (x == y) f.x = f.y = std::min(out_w / m.width, out_h / m.height);
        return true;
    }
    return false;
}

screen_rect screen_picture_rect(int out_w, int out_h, const vbe_current_mode& m, bool crt_aspect, bool integer_scale) {
    screen_rect r;
    if (out_w <= 0 || out_h <= 0 || m.width <= 0 || m.height <= 0) return r;
    int w = m.width, h = m.height;
    if (crt_aspect && m.width * 5 == m.height * 8) h = m.height * 6 / 5;   // 200-line modes: 4:3 on a CRT
    screen_factors f;
    if (integer_scale && screen_integer_factors(out_w, out_h, m, crt_aspect, f)) {
        r.w = m.width * f.x;
        r.h = m.height * f.y;
    } else if (int64_t{out_w} * h <= int64_t{out_h} * w) {
        r.w = out_w;
        r.h = static_cast<int>(int64_t{out_w} * h / w);
    } else {
        r.h = out_h;
        r.w = static_cast<int>(int64_t{out_h} * w / h);
    }
    r.w = std::max(r.w, 1);
    r.h = std::max(r.h, 1);
    r.x = (out_w - r.w) / 2;
    r.y = (out_h - r.h) / 2;
    return r;
}

void screen_scaler::configure(const vbe_current_mode& m, screen_rect dest, format f, bool smooth) {
    if (configured_ && m.width == src_w_ && m.height == src_h_ && m.bits_per_pixel == src_bpp_ &&
        m.green_size == src_green_ && dest.x == dest_.x && dest.y == dest_.y && dest.w == dest_.w &&
        dest.h == dest_.h && f.red_shift == format_.red_shift && f.green_shift == format_.green_shift &&
        f.blue_shift == format_.blue_shift && smooth == smooth_)
        return;
    configured_ = true;
    drawn_valid_ = false;
    src_w_ = m.width;
    src_h_ = m.height;
    src_bpp_ = m.bits_per_pixel;
    src_green_ = m.green_size;
    dest_ = dest;
    format_ = f;
    smooth_ = smooth;
    convert_ = choose_converter(m, f);
    if (convert_ == bgr_native) convert_ = path().bgr;
    direct_ = m.bits_per_pixel == 32 && native(f);
    converted_.resize(src_w_ + smooth_row_pad);
    if (smooth) {
        smooth_map(src_w_, dest.w, smooth_columns_.column, column_weight_);
        smooth_columns_.width = dest.w;
        // Both windows of a block, its left pixels and its right ones a pixel on, lie
        // inside the padded row.
        smooth_columns_.blocks8 = cut_blocks<8>(smooth_columns_.column, src_w_ + smooth_row_pad - 1,
                                                smooth_columns_.first8, smooth_columns_.lanes8);
        smooth_map(src_h_, dest.h, row_, row_weight_);
        for (auto& s : stretched_) s.resize(dest.w);
    } else {
        nearest_map(src_w_, dest.w, columns_.column);
        columns_.width = dest.w;
        columns_.blocks8 = cut_blocks<8>(columns_.column, src_w_, columns_.first8, columns_.lanes8);
        columns_.blocks4 = cut_blocks<4>(columns_.column, src_w_, columns_.first4, columns_.lanes4);
        nearest_map(src_h_, dest.h, row_);
    }
}

void screen_scaler::draw(const vbe_current_mode& m, unsigned char* target, int target_pitch) {
    if (!configured_ || !m.memory || dest_.w <= 0 || dest_.h <= 0) return;
    changed_.clear();
    if (smooth_)
        draw_smooth(m, target, target_pitch);
    else
        draw_nearest(m, target, target_pitch);
}

screen_rect screen_scaler::draw_changes(const vbe_current_mode& m, unsigned char* target, int target_pitch) {
    screen_rect band{0, 0, dest_.w, 0};
    if (!configured_ || !m.memory || dest_.w <= 0 || dest_.h <= 0) return band;
    note_changed_rows(m);
    int first = 0, last = dest_.h - 1;
    while (first <= last && !row_needed(first)) ++first;
    while (last >= first && !row_needed(last)) --last;
    if (first > last) return band;
    if (smooth_)
        draw_smooth(m, target, target_pitch);
    else
        draw_nearest(m, target, target_pitch);
    band.y = first;
    band.h = last - first + 1;
    return band;
}

// Which source rows to draw. A still row of the card's memory that no presentation said
// it wrote since the last look is still without reading it; any other still row is
// compared with its copy from when it was last drawn, one of a single colour (a black
// band, a blank screen) just with its own first pixel and the copy's, a look at the
// row alone. A moving row (one that
// differed) is drawn every frame without a look, and checked against its copy only
// every few frames, so the copying that would cost as much as the drawing saves is
// done for it rarely; found still, it is drawn once more (the frames between may have
// shown something else) and watched again.
void screen_scaler::note_changed_rows(const vbe_current_mode& m) {
    constexpr unsigned check_every = 32;
    const size_t pixel = static_cast<size_t>((src_bpp_ + 7) / 8);
    const size_t row_bytes = static_cast<size_t>(src_w_) * pixel;
    if (drawn_.size() != row_bytes * src_h_) {
        drawn_.assign(row_bytes * src_h_, 0);
        drawn_valid_ = false;
    }
    const auto one_colour = [&](const unsigned char* row) {
        return std::memcmp(row + pixel, row, row_bytes - pixel) == 0;
    };
    if (m.memory != drawn_from_) {   // another memory: its copy says nothing of it
        drawn_from_ = m.memory;
        drawn_valid_ = false;
    }
    changed_.assign(src_h_, 1);
    if (!drawn_valid_) row_state_.assign(src_h_, row_still);
    ++frame_;
    const uint64_t since = drawn_valid_ ? written_look_ : 0;
    written_look_ = vbe_memory_look();
    for (int r = 0; r < src_h_; ++r) {
        const unsigned char* now = m.memory + static_cast<ptrdiff_t>(r) * m.bytes_per_line;
        unsigned char* was = drawn_.data() + r * row_bytes;
        uint8_t& state = row_state_[r];
        if (!drawn_valid_) {
            std::memcpy(was, now, row_bytes);
            state = one_colour(was) ? row_still_one_colour : row_still;
            continue;
        }
        if (state == row_moving && (frame_ + static_cast<unsigned>(r)) % check_every != 0) continue;   // staggered
        if (state != row_moving && vbe_memory_unwritten_since(since, now, row_bytes)) {   // still, unread
            changed_[r] = 0;
            continue;
        }
        const bool same = state == row_still_one_colour
                              ? std::memcmp(now, was, pixel) == 0 && one_colour(now)
                              : std::memcmp(was, now, row_bytes) == 0;
        if (same) {
            if (state != row_moving) {
                changed_[r] = 0;
                continue;
            }
            state = one_colour(was) ? row_still_one_colour : row_still;
        } else {
            std::memcpy(was, now, row_bytes);
            state = row_moving;
        }
    }
    drawn_valid_ = true;
}

// Whether an output row must be written: always in a plain draw; in draw_changes when a
// source row it shows (two for a smooth row between them) changed.
bool screen_scaler::row_needed(int y) const {
    if (changed_.empty()) return true;
    const int r = row_[y];
    if (changed_[r]) return true;
    return smooth_ && row_weight_[y] != 0 && changed_[r + 1];
}

void screen_scaler::draw_nearest(const vbe_current_mode& m, unsigned char* target, int pitch) {
    const row_stretcher stretch = path().stretch;
    unsigned char* base = target + static_cast<ptrdiff_t>(dest_.y) * pitch + dest_.x * 4;
    int converted_row = -1;
    for (int y = 0; y < dest_.h; ++y) {
        if (!row_needed(y)) continue;
        uint32_t* out = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * pitch);
        const int sy = row_[y];
        const unsigned char* src = m.memory + static_cast<ptrdiff_t>(sy) * m.bytes_per_line;
        if (direct_) {
            stretch(src, columns_, 0x00FFFFFFu, out);   // the card's unused byte dropped
            continue;
        }
        if (sy != converted_row) {
            convert_(src, converted_.data(), src_w_, format_);
            converted_row = sy;
        }
        stretch(reinterpret_cast<const unsigned char*>(converted_.data()), columns_, 0xFFFFFFFFu, out);
    }
}

// Source row r scaled across into the slot for its parity: the two rows a smooth output
// row mixes are always neighbours, so they never share a slot.
const uint32_t* screen_scaler::smooth_row(const vbe_current_mode& m, int r, int slot) {
    std::vector<uint32_t>& s = stretched_[slot];
    if (stretched_row_[slot] == r) return s.data();
    stretched_row_[slot] = r;
    convert_(m.memory + static_cast<ptrdiff_t>(r) * m.bytes_per_line, converted_.data(), src_w_, format_);
    path().smooth_stretch(converted_.data(), smooth_columns_, column_weight_.data(), s.data());
    return s.data();
}

void screen_scaler::draw_smooth(const vbe_current_mode& m, unsigned char* target, int pitch) {
    stretched_row_[0] = stretched_row_[1] = -1;   // a new frame: nothing cached is current
    const row_mixer mix = path().mix;
    unsigned char* base = target + static_cast<ptrdiff_t>(dest_.y) * pitch + dest_.x * 4;
    const size_t row_bytes = static_cast<size_t>(dest_.w) * 4;
    for (int y = 0; y < dest_.h; ++y) {
        if (!row_needed(y)) continue;
        uint32_t* out = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * pitch);
        const int r = row_[y];
        const unsigned w = row_weight_[y];
        const uint32_t* a = smooth_row(m, r, r & 1);
        if (w == 0) {
            std::memcpy(out, a, row_bytes);
            continue;
        }
        const uint32_t* b = smooth_row(m, r + 1, (r + 1) & 1);
        mix(a, b, out, dest_.w, w);
    }
}

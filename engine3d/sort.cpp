// The two depth orders of an object's triangles: a quicksort on signed zmedio and a
// stable radix sort on zmedio read as unsigned. They differ only for wrapped keys.
#include <cstdint>

#include "engine3d/draw.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#endif

int rx_count[256], rx_index[256];
TTRIA radix_temp_tria[max_radix_triangles];
TTRIA swap_tria;

namespace {

// The quicksort as it stands: middle pivot, Hoare partition, exchanges through
// swap_tria.
void qsort_plain(int lo, int hi, TTRIA* t) {
    // An empty or one-element range is already in order (and an empty object has no
    // entry to take a pivot from).
    if (lo >= hi) return;
    const int zq = t[(lo + hi) / 2].zmedio;
    int i = lo, j = hi;
    do {
        while (t[i].zmedio < zq) i++;
        while (zq < t[j].zmedio) j--;
        if (i <= j) {
            swap_tria = t[i];
            t[i] = t[j];
            t[j] = swap_tria;
            i++;
            j--;
        }
    } while (i <= j);
    if (lo < j) qsort_plain(lo, j, t);
    if (i < hi) qsort_plain(i, hi, t);
}

// The same permutation with the ranges of 2 to 5 entries, a third of all the calls
// and each a few branches no predictor guesses, done from a table. What the quicksort
// does to a range depends only on how its keys compare, so the table maps each key
// pattern, written as every entry's count of smaller keys, to the order the quicksort
// leaves the entries in; it is built by running the quicksort itself on every pattern.

template <int N>
constexpr int pattern_count() {
    int c = 1;
    for (int k = 0; k < N; k++) c *= N;
    return c;
}

template <int N>
constexpr unsigned pattern_of(const int* key) {
    unsigned p = 0;
    for (int a = N - 1; a >= 0; a--) {
        unsigned smaller = 0;
        for (int b = 0; b < N; b++) smaller += key[b] < key[a] ? 1u : 0u;
        p = p * N + smaller;
    }
    return p;
}

constexpr void qsort_keys(int lo, int hi, int* key, unsigned char* from) {
    if (lo >= hi) return;
    const int zq = key[(lo + hi) / 2];
    int i = lo, j = hi;
    do {
        while (key[i] < zq) i++;
        while (zq < key[j]) j--;
        if (i <= j) {
            const int k = key[i];
            key[i] = key[j], key[j] = k;
            const unsigned char f = from[i];
            from[i] = from[j], from[j] = f;
            i++;
            j--;
        }
    } while (i <= j);
    if (lo < j) qsort_keys(lo, j, key, from);
    if (i < hi) qsort_keys(i, hi, key, from);
}

template <int N>
struct small_orders {
    unsigned char from[pattern_count<N>()][N] = {};   // entry k of the result is entry from[k]
    constexpr small_orders() {
        // Keys 0..N-1 in every arrangement reach every pattern of N keys.
        for (int c = 0; c < pattern_count<N>(); c++) {
            int key[N] = {};
            unsigned char from_[N] = {};
            for (int k = 0, rest = c; k < N; k++, rest /= N) key[k] = rest % N, from_[k] = static_cast<unsigned char>(k);
            const unsigned p = pattern_of<N>(key);
            qsort_keys(0, N - 1, key, from_);
            for (int k = 0; k < N; k++) from[p][k] = from_[k];
        }
    }
};

constexpr small_orders<2> orders2;
constexpr small_orders<3> orders3;
constexpr small_orders<4> orders4;
constexpr small_orders<5> orders5;

template <int N>
void sort_small(TTRIA* t, const small_orders<N>& orders) {
    int key[N];
    TTRIA copy[N];
    for (int k = 0; k < N; k++) key[k] = t[k].zmedio, copy[k] = t[k];
    const unsigned char* from = orders.from[pattern_of<N>(key)];
    for (int k = 0; k < N; k++) t[k] = copy[from[k]];
}

void qsort_tables(int lo, int hi, TTRIA* t) {
    for (;;) {
        switch (hi - lo + 1) {
        case 2: return sort_small(t + lo, orders2);
        case 3: return sort_small(t + lo, orders3);
        case 4: return sort_small(t + lo, orders4);
        case 5: return sort_small(t + lo, orders5);
        default: break;
        }
        if (lo >= hi) return;
        const int zq = t[(lo + hi) / 2].zmedio;
        int i = lo, j = hi;
        do {
            while (t[i].zmedio < zq) i++;
            while (zq < t[j].zmedio) j--;
            if (i <= j) {
                const TTRIA a = t[i];
                t[i] = t[j];
                t[j] = a;
                i++;
                j--;
            }
        } while (i <= j);
        if (lo < j) qsort_tables(lo, j, t);
        if (i >= hi) return;
        lo = i;   // the second range in the same call
    }
}

#if defined(QUILLON_X86_PATHS)
// The same permutation again, on the keys alone (kept apart from the triangles, with
// each one's place of origin, then the triangles gathered once in their new order), the
// long ranges partitioned eight keys a step. The left scan of a partition stops at every
// key not below the pivot, the right one at every key not above it, and the k-th swap
// exchanges the k-th stop of each for as long as the left one lies before the right one:
// up to there, the keys between them are untouched. So the stops are listed from
// compare masks eight keys at a time, with no branch per key (none that a predictor
// guesses on unsorted keys), and exchanged in pairs; at the first pair that does not
// lie in order (or where a list runs out) the scans go on one by one from the last
// exchange, exactly as they would have. A stop listed from a key another swap had
// already changed always lies beyond the other scan's current stop, so it only ends
// the pairing. The midpoint of a range is the same entry counted from its start.
int sort_keys[max_radix_triangles];
uint16_t sort_from[max_radix_triangles];
TTRIA sort_copy[max_radix_triangles];
constexpr int listed_range = 8;   // a chunk of keys on each side

// For each 8-bit mask, its set bits' indices first (the left-pack of a compare).
struct pack_table {
    alignas(32) int lanes[256][8] = {};
    constexpr pack_table() {
        for (int m = 0; m < 256; m++) {
            int n = 0;
            for (int b = 0; b < 8; b++)
                if ((m >> b) & 1) lanes[m][n++] = b;
        }
    }
};
constexpr pack_table packs;

// The stops of one side, refilled eight keys at a time.
struct stops {
    alignas(32) int at[8];
    int head = 0, count = 0;
};

inline void swap_keys(int a, int b) {
    const int k = sort_keys[a];
    sort_keys[a] = sort_keys[b], sort_keys[b] = k;
    const uint16_t f = sort_from[a];
    sort_from[a] = sort_from[b], sort_from[b] = f;
}

template <int N>
void sort_small_keys(int lo, const small_orders<N>& orders) {
    int key[N];
    uint16_t from[N];
    for (int k = 0; k < N; k++) key[k] = sort_keys[lo + k], from[k] = sort_from[lo + k];
    const unsigned char* order = orders.from[pattern_of<N>(key)];
    for (int k = 0; k < N; k++) sort_keys[lo + k] = key[order[k]], sort_from[lo + k] = from[order[k]];
}

__attribute__((target("avx2"))) void qsort_avx2_keys(int lo, int hi) {
    for (;;) {
        switch (hi - lo + 1) {
        case 2: return sort_small_keys(lo, orders2);
        case 3: return sort_small_keys(lo, orders3);
        case 4: return sort_small_keys(lo, orders4);
        case 5: return sort_small_keys(lo, orders5);
        default: break;
        }
        if (lo >= hi) return;
        const int zq = sort_keys[(lo + hi) / 2];
        int i = lo, j = hi;
        bool scan = true;
        if (hi - lo + 1 >= listed_range) {
            const __m256i pivot = _mm256_set1_epi32(zq);
            const __m256i up = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
            stops left, right;
            int pl = lo, pr = hi;   // the next keys each side lists
            int lastl = 0, lastr = 0, k = 0;
            for (;;) {
                while (left.head == left.count && pl + 7 <= hi) {
                    const __m256i keys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sort_keys + pl));
                    // Not below the pivot: not (pivot > key).
                    const unsigned m =
                        ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(pivot, keys)))) &
                        255u;
                    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(packs.lanes[m]));
                    _mm256_store_si256(reinterpret_cast<__m256i*>(left.at),
                                       _mm256_add_epi32(_mm256_permutevar8x32_epi32(up, order), _mm256_set1_epi32(pl)));
                    left.head = 0, left.count = __builtin_popcount(m);
                    pl += 8;
                }
                while (right.head == right.count && pr - 7 >= lo) {
                    // Keys pr, pr - 1, ..., pr - 7 in lanes 0..7.
                    const __m256i keys = _mm256_permutevar8x32_epi32(
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sort_keys + pr - 7)),
                        _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
                    // Not above the pivot: not (key > pivot).
                    const unsigned m =
                        ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(keys, pivot)))) &
                        255u;
                    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(packs.lanes[m]));
                    _mm256_store_si256(reinterpret_cast<__m256i*>(right.at),
                                       _mm256_sub_epi32(_mm256_set1_epi32(pr), _mm256_permutevar8x32_epi32(up, order)));
                    right.head = 0, right.count = __builtin_popcount(m);
                    pr -= 8;
                }
                if (left.head == left.count || right.head == right.count) break;
                const int l = left.at[left.head], r = right.at[right.head];
                if (l >= r) break;
                swap_keys(l, r);
                left.head++, right.head++;
                lastl = l, lastr = r, k++;
            }
            if (k > 0) {
                i = lastl + 1;
                j = lastr - 1;
                scan = i <= j;
            }
        }
        if (scan) do {
                while (sort_keys[i] < zq) i++;
                while (zq < sort_keys[j]) j--;
                if (i <= j) {
                    swap_keys(i, j);
                    i++;
                    j--;
                }
            } while (i <= j);
        if (lo < j) qsort_avx2_keys(lo, j);
        if (i >= hi) return;
        lo = i;
    }
}

__attribute__((target("avx2"))) void qsort_avx2(int lo, int hi, TTRIA* t) {
    const int n = hi - lo + 1;
    // The archive reader holds objects to the buffers' size.
    if (n > max_radix_triangles) return qsort_tables(lo, hi, t);
    if (n < 2) return;
    for (int k = 0; k < n; k++) {
        sort_keys[k] = t[lo + k].zmedio;
        sort_from[k] = static_cast<uint16_t>(k);
        sort_copy[k] = t[lo + k];
    }
    qsort_avx2_keys(0, n - 1);
    for (int k = 0; k < n; k++) t[lo + k] = sort_copy[sort_from[k]];
}
#endif

struct sort_path {
    const char* name;
    bool (*runs)();
    void (*sort)(int lo, int hi, TTRIA* t);
};

const sort_path sort_paths_table[] = {
    {"plain", path_always, qsort_plain},
    {"tables", path_always, qsort_tables},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, qsort_avx2},
#endif
};

constinit path_table<sort_path> sort_table(sort_paths_table);

}  // namespace

void qsort_triangoli(int lo, int hi, TOBJECT* obj) { sort_table.current().sort(lo, hi, obj->tria); }

std::vector<const char*> qsort_triangoli_paths() { return sort_table.names(); }

bool qsort_triangoli_path_select(const char* name) { return sort_table.select(name); }

const char* qsort_triangoli_path_current() { return sort_table.current().name; }

void radixsort_triangoli(TOBJECT* obj) {
    const int n = obj->num_tria;
    // The second buffer holds 2600 records; the archive reader rejects larger objects.
    if (n <= 0 || n > max_radix_triangles) return;
    TTRIA* src = obj->tria;
    TTRIA* dst = radix_temp_tria;
    for (int pass = 0; pass < 4; pass++) {
        const int shift = pass * 8;
        for (int& c : rx_count) c = 0;
        for (int k = 0; k < n; k++) rx_count[(static_cast<uint32_t>(src[k].zmedio) >> shift) & 255u]++;
        rx_index[0] = 0;
        for (int b = 1; b < 256; b++) rx_index[b] = rx_index[b - 1] + rx_count[b - 1];
        for (int k = 0; k < n; k++) dst[rx_index[(static_cast<uint32_t>(src[k].zmedio) >> shift) & 255u]++] = src[k];
        TTRIA* tmp = src;
        src = dst;
        dst = tmp;
    }
}

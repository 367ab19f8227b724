// The two depth orders of an object's triangles: a quicksort on signed zmedio and a
// stable radix sort on zmedio read as unsigned. They differ only for wrapped keys.
#include <cstdint>

#include "engine3d/draw.h"
#include "video/path_table.h"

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

struct sort_path {
    const char* name;
    bool (*runs)();
    void (*sort)(int lo, int hi, TTRIA* t);
};

const sort_path sort_paths_table[] = {
    {"plain", path_always, qsort_plain},
    {"tables", path_always, qsort_tables},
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

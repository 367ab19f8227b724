// The two depth orders of an object's triangles: a quicksort on signed zmedio and a
// stable radix sort on zmedio read as unsigned. They differ only for wrapped keys.
#include <cstdint>

#include "engine3d/draw.h"

int rx_count[256], rx_index[256];
TTRIA radix_temp_tria[max_radix_triangles];
TTRIA swap_tria;

void qsort_triangoli(int lo, int hi, TOBJECT* obj) {
    // An empty or one-element range is already in order (and an empty object has no
    // entry to take a pivot from).
    if (lo >= hi) return;
    TTRIA* t = obj->tria;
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
    if (lo < j) qsort_triangoli(lo, j, obj);
    if (i < hi) qsort_triangoli(i, hi, obj);
}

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

// The hot per-pixel loops are compiled twice, for the x86-64 baseline and for AVX2;
// the one this CPU runs is chosen when the program loads. Integer loops only, so both
// give the same bytes. GCC only: clang wants the attribute on every declaration too,
// and without it leaves the clones unresolved at link. Only for loops that have no path
// table: a table's plain loop is the one a CPU without the instructions runs, as it is
// in tests. A build with the plain paths alone has no clones either.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && \
    !defined(__EMSCRIPTEN__) && !defined(QUILLON_PLAIN_PATHS)
#define QUILLON_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUILLON_CLONES
#endif

// The show's random numbers: the GNU C library's rand, our own copy, so that every
// build (the wasm one too, whose C library has another generator) draws the same
// patterns. Never seeded by the show; tests reset it with demo_srand.
#pragma once

int demo_rand();                  // 0 .. 2^31-1; unseeded: 1804289383, 846930886, ...
void demo_srand(unsigned seed);   // as srand: 0 is taken as 1, 1 is the unseeded state

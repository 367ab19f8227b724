// The plasma tunnel with the particle field (the show's fourth effect) and the steps of
// one frame, callable on prepared buffers.
#pragma once

extern double plasmat[256];    // sin(3.141592 * k / 128)
extern double plasmat1[256];   // cos(3.141592 * k / 128)

void plastables();
// Adds the 60x60 particle grid into vesabuffer; cnt1 scales the field, zoom sets depth.
void doparts(int cnt, int cnt1, int zoom, const unsigned char* lens);

namespace fx {
// Colours all three planes of vesabuffer from three scrolling samples of tex.
void _dotunn(const int* map, const unsigned char* tex, int cnt);
}

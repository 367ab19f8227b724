// One-step fades over whole planar frames, byte by byte: a comparison's 0 or 1 is the
// step, so the loops carry no branches.
#include "video/fades.h"

#include "video/frames.h"

void fade_in(const unsigned char* cosa, unsigned char* dove) {
    for (int j = 0; j < frame_bytes; ++j) dove[j] = static_cast<unsigned char>(dove[j] + (cosa[j] > dove[j]));
}

void fade_out(const unsigned char* cosa, unsigned char* dove) {
    for (int j = 0; j < frame_bytes; ++j) dove[j] = static_cast<unsigned char>(dove[j] - (cosa[j] < dove[j]));
}

void fade_black(unsigned char* dove) {
    for (int j = 0; j < frame_bytes; ++j) dove[j] = static_cast<unsigned char>(dove[j] - (dove[j] != 0));
}

void fade_white(unsigned char* dove) {
    for (int j = 0; j < frame_bytes; ++j) dove[j] = static_cast<unsigned char>(dove[j] + (dove[j] != 255));
}

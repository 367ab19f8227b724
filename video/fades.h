// One-step fades over whole planar frames: each call moves every byte by at most one.
#pragma once

void fade_in(const unsigned char* cosa, unsigned char* dove);
void fade_out(const unsigned char* cosa, unsigned char* dove);
void fade_black(unsigned char* dove);
void fade_white(unsigned char* dove);

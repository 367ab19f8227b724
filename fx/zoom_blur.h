// The zoom blur (the show's eighth effect).
#pragma once

// The show's eighth effect; returns when the music has passed its cue.
void zblur();

// Adds one copy of org, magnified by fact about (160, 100), onto dest as a signed
// brightness change. Both are planar frames; fact is at least 1.
void domblur(const unsigned char* org, unsigned char* dest, double fact);

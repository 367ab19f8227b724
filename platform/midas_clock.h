// The kit's frame listener in headless runs: renders the music up to the time of the
// presented frame and fires the syncs that fall before it.
#pragma once
#include <cstdint>

void midas_on_frame(uint64_t presented);

// TEMPORARY: stands in for the 3D engine's set-up until it lands; delete this file then.
#include <cstdlib>

#include "engine3d/engine_setup.h"
#include "video/frames.h"

void init_3qbx_engine() {}
void close_3qbx_engine() { std::free(vesabuf[0]); }

// TEMPORARY: stands in for the music glue until the sound kit lands; delete this file then.
#include "main/music.h"

std::atomic<int> curr_effect{0};

void startModuloMIDAS() {}
void endModuloMIDAS() {}
void MIDAScallback(unsigned syncInfo, unsigned, unsigned) {
    if (syncInfo == 153) curr_effect.fetch_add(1);
}

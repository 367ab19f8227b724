// The music glue: the module plays once; its W99 sync commands advance curr_effect,
// which the effect loops compare with their thresholds. The callback runs on the sound
// kit's side, so the counter is atomic.
#include "main/music.h"

std::atomic<int> curr_effect{0};
MIDASmodule module = nullptr;
MIDASmodulePlayHandle pHandle = 0;

void startModuloMIDAS() {
    pHandle = MIDASplayModule(module, 0);
    MIDASsetMusicSyncCallback(pHandle, MIDAScallback);
}

void endModuloMIDAS() {
    MIDASstopModule(pHandle);
    MIDASfreeModule(module);
    MIDASclose();
}

void MIDAScallback(unsigned syncInfo, unsigned, unsigned) {
    if (syncInfo == 153) curr_effect.fetch_add(1);
}

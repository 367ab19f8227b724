// TEMPORARY: stands in for the music glue until the sound kit lands; delete this file then.
// Without a module nothing would ever cue the next effect, so a stand-in cue comes every
// two seconds of show time (140 presented frames at 70 per second).
#include "main/music.h"
#include "platform/frame_clock.h"

std::atomic<int> curr_effect{0};

namespace {
void stand_in_cue(uint64_t presented) {
    if (presented % 140 == 0) MIDAScallback(153, 0, 0);
}
}  // namespace

void startModuloMIDAS() { frame_clock_add_listener(stand_in_cue); }
void endModuloMIDAS() {}
void MIDAScallback(unsigned syncInfo, unsigned, unsigned) {
    if (syncInfo == 153) curr_effect.fetch_add(1);
}

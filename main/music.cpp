// The music glue: the module plays once; its W99 sync commands advance curr_effect,
// which the effect loops compare with their thresholds. The callback runs on the sound
// kit's side, so the counter is atomic.
#include "main/music.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"

std::atomic<int> curr_effect{0};
MIDASmodule module = nullptr;
MIDASmodulePlayHandle pHandle = 0;

namespace {

// After each presented frame: a song that is over while the show still waits for a
// cue would leave the show in its part for ever (and a recording growing without end).
uint64_t song_ended_at = 0;   // the frame after which the song was first seen ended

void music_watch(uint64_t frame) {
    const int seen = curr_effect.load();
    if (seen >= show_cues || !MIDASsongEnded()) {
        song_ended_at = 0;
        return;
    }
    if (song_ended_at == 0) song_ended_at = frame;
    // Half a second for the last syncs to come through the sound output.
    const uint64_t grace = std::max(35, frame_clock_rate() / 2);
    if (frame - song_ended_at < grace) return;
    std::fprintf(stderr, "quillon: the music has ended while the show waits for its cue %d of %d; the show ends here\n",
                 seen + 1, show_cues);
    platform_quit(1);
}

}  // namespace

void check_module_cues(const char* name) {
    const int n = MIDAScountSyncs(module, 153, show_cues);
    if (n < show_cues)
        std::fprintf(stderr, "quillon: %s holds %d of the %d cues (W99) the show needs; the show ends with the music\n",
                     name, n, show_cues);
}

void startModuloMIDAS() {
    pHandle = MIDASplayModule(module, 0);
    MIDASsetMusicSyncCallback(pHandle, MIDAScallback);
    static bool watching = false;
    if (!watching) frame_clock_add_listener(music_watch);
    watching = true;
}

void endModuloMIDAS() {
    MIDASstopModule(pHandle);
    MIDASfreeModule(module);
    MIDASclose();
}

void MIDAScallback(unsigned syncInfo, unsigned, unsigned) {
    if (syncInfo == 153) curr_effect.fetch_add(1);
}

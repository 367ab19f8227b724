// The sound kit in the browser build, under the same names as the native one, with the
// same song (libopenmpt, always mixed), headless clock, recording and cue count
// (platform/sound/midas_kit_common.h). Two outputs, chosen once at MIDASinit:
//  - virtual: headless (the program under node); after each presented frame n the
//    music is rendered up to n / frame rate and its syncs fire there, exactly as in the
//    native build, so both builds cue at the same frames and write the same WAV;
//  - page: the music is rendered ahead of the clock into the page's audio queue (an
//    AudioWorklet) after each presented frame; the clock is the sample count the page
//    reports as played (or the wall clock with ?nosound), and each sync fires once the
//    clock has passed the sample where its row starts.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"
#include "platform/sound/audio_tap.h"
#include "platform/sound/midas.h"
#include "platform/sound/midas_clock.h"
#include "platform/sound/midas_kit_common.h"
#include "platform/sound/midas_player.h"
#include "platform/sound/midas_song.h"
#include "platform/sound/music_progress.h"
#include "platform/web/web_page.h"

namespace {

enum class output { none, virtual_clock, page };

struct pending_sync {
    unsigned value, order, row;
    uint64_t frame;   // sample frame of the song's clock at which it is heard
};

struct kit_state {
    output mode = output::none;
    int rate = 48000;
    std::unique_ptr<midas_song> song;   // always mixed: the page plays it, or a tap listens
    midas_module* module = nullptr;     // the module song plays
    MIDASsyncCallback callback = nullptr;
    std::deque<pending_sync> pending;
    midas_frame_follow follow;   // the virtual output's clock
    uint64_t frames_out = 0;     // frames rendered since the music started
    uint64_t song_end = 0;       // frames_out when the song was first seen at its end
    uint64_t clock_base = 0;     // page clock (frames played) when the music started
    bool paused = false, muted = false;
    int volume = 100;
    bool quit_hooked = false;
    bool open = false;
    std::vector<int16_t> scratch = std::vector<int16_t>(2 * 1024);
};

kit_state& kit = *new kit_state;

// The page renders this far ahead of what has been heard. The music is mixed on the
// page's one thread, between frames, so the queue must ride over the longest pause
// between two frames (an effect's set-up before its first frame takes hundreds of ms).
// Syncs fire by what has been heard (see midas_on_frame), and the volume acts where the
// queue plays.
constexpr int ahead_ms = 1000;
constexpr int catch_up_ms = 1000;   // the longest a heard sync waits for its frame

void sink_pending(const midas_event& e, void*) { kit.pending.push_back({e.value, e.order, e.row, e.frame}); }

void fire_due(uint64_t heard) {
    while (!kit.pending.empty() && kit.callback && kit.pending.front().frame <= heard) {
        const pending_sync s = kit.pending.front();
        kit.pending.pop_front();
        kit.callback(s.value, s.order, s.row);
        if (kit.mode == output::page) web_page_cue(s.value, frame_clock_presented(), static_cast<double>(s.frame));
    }
}

void render_block(std::size_t frames) {
    int16_t* out = kit.scratch.data();
    if (kit.song) kit.song->advance(out, frames, sink_pending, nullptr);
    else std::fill(out, out + 2 * frames, int16_t{0});
    audio_tap_feed(out, frames, kit.rate, 2);
    if (kit.mode == output::page) web_page_audio(out, frames);
    if (kit.song && kit.song->ended() && !kit.song_end) kit.song_end = kit.frames_out;
    kit.frames_out += frames;
}

void render_to(uint64_t target, bool fire_each_block) {
    while (kit.frames_out < target) {
        const std::size_t n = std::min<uint64_t>(target - kit.frames_out, kit.scratch.size() / 2);
        render_block(n);
        if (fire_each_block) fire_due(kit.frames_out);
    }
}

// Frames of the song heard so far on the page's clock.
uint64_t page_heard() {
    const double played = web_page_audio_clock();
    return played > static_cast<double>(kit.clock_base) ? static_cast<uint64_t>(played) - kit.clock_base : 0;
}

void stop_playing() {
    kit.song.reset();
    kit.pending.clear();
    if (kit.mode == output::page) web_page_audio_stop();
}

void close_output() {
    stop_playing();
    midas_wav_finish();
    kit.mode = output::none;
    kit.open = false;
}

void on_quit() {
    if (kit.open) close_output();
}

}  // namespace

void midas_on_frame(uint64_t presented) {
    kit.follow.frame(presented);
    if (!kit.open || kit.paused) return;
    if (kit.mode == output::virtual_clock) {
        uint64_t target = 0;
        if (kit.follow.due(presented, kit.rate, target)) render_to(target, true);
        return;
    }
    const uint64_t heard = page_heard();
    render_to(heard + static_cast<uint64_t>(kit.rate) * ahead_ms / 1000, false);
    // A sync fires once it is heard and its frame has been shown. The page can stall
    // for a moment (a collection, a busy machine) while the music plays on; it then
    // catches up within milliseconds, and a cue that waits for it lands on the frame it
    // does in every other run, instead of cutting the part short by the frames the
    // stall took. A page that stays behind waits no more than a second of music.
    uint64_t shown = heard;
    kit.follow.due(presented, kit.rate, shown);
    const uint64_t most_behind = static_cast<uint64_t>(kit.rate) * catch_up_ms / 1000;
    fire_due(std::max(std::min(heard, shown), heard > most_behind ? heard - most_behind : 0));
}

namespace {

void volume_changed() {
    if (kit.mode == output::page) web_page_audio_volume(kit.muted ? 0 : kit.volume);
}

}  // namespace

int MIDASstartup() {
    kit.volume = g_options.volume;
    return 1;
}
int MIDASdetectSoundCard() { return 1; }
int MIDASconfig() { return 1; }   // the page has no set-up dialogue: the browser's output is the one

int MIDASinit() {
    if (kit.open) return 1;
    kit.mode = g_options.headless ? output::virtual_clock : output::page;
    kit.rate = kit.mode == output::page ? web_page_audio_rate() : 48000;
    midas_wav_start(kit.rate);
    kit.open = true;
    volume_changed();
    if (!kit.quit_hooked) platform_on_quit(on_quit);
    kit.quit_hooked = true;
    return 1;
}

MIDASmodule MIDASloadModule(const char* fileName) { return midas_module_read(fileName); }

MIDASmodulePlayHandle MIDASplayModule(MIDASmodule module, int loopSong) {
    if (!module || !kit.open) return 0;
    stop_playing();
    kit.song = midas_song_mixed(module, kit.rate, loopSong != 0);
    kit.module = module;
    kit.frames_out = 0;
    kit.song_end = 0;
    if (kit.mode == output::page) {
        web_page_audio_start();
        kit.clock_base = static_cast<uint64_t>(web_page_audio_clock());
    }
    // The page's output renders ahead on the same listener.
    kit.follow.start();
    return 1;
}

int MIDASseekSync(MIDASmodulePlayHandle, unsigned syncInfo, int count) {
    if (!kit.song) return 0;
    int order = 0, row = 0, on_row = 0;
    if (!midas_find_sync(kit.module, syncInfo, count, order, row, on_row)) return 0;
    kit.song->seek(order, row, syncInfo, on_row);
    kit.pending.clear();
    return 1;
}

int MIDASsetMusicSyncCallback(MIDASmodulePlayHandle, MIDASsyncCallback callback) {
    kit.callback = callback;
    return 1;
}

int MIDASstopModule(MIDASmodulePlayHandle) {
    stop_playing();
    return 1;
}

int MIDASfreeModule(MIDASmodule module) {
    midas_module_free(module);
    return 1;
}

int MIDASclose() {
    if (kit.open) close_output();
    return 1;
}

int MIDASpauseMusic(int pause) {
    const bool p = pause != 0;
    if (kit.paused == p) return p;
    kit.follow.pause(p);
    if (kit.mode == output::page) web_page_audio_pause(p);
    kit.paused = p;
    return p;
}

int MIDASmusicPaused() { return kit.paused; }

int MIDASsetMute(int mute) {
    kit.muted = mute != 0;
    volume_changed();
    return kit.muted;
}

int MIDASgetMute() { return kit.muted; }

int MIDASsetVolume(int volume) {
    kit.volume = std::clamp(volume, 0, 100);
    volume_changed();
    return kit.volume;
}

int MIDASgetVolume() { return kit.volume; }

int MIDASchangeVolume(int steps) {
    kit.muted = false;
    return MIDASsetVolume(kit.volume + steps * MIDASvolumeStep);
}

// On the page the song has ended once its end is heard: it is mixed a second ahead.
int MIDASsongEnded() {
    if (!kit.open || !kit.song || !kit.song->ended()) return 0;
    return kit.mode != output::page || page_heard() >= kit.song_end ? 1 : 0;
}

bool midas_music_progress(double& position_seconds, double& length_seconds) {
    if (!kit.song || !kit.module || !kit.module->mod) return false;
    openmpt_module* mod = kit.module->mod;
    position_seconds = openmpt_module_get_position_seconds(mod);
    length_seconds = openmpt_module_get_duration_seconds(mod);
    return length_seconds > 0;
}

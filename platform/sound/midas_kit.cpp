// The sound kit's calls, one front end for both builds. It plays through one output, a
// record of routines chosen once at MIDASstartup (platform/sound/midas_output.h):
//  - frame, its own: headless; after each presented frame n the song moves on to
//    n / frame rate and its syncs fire there, so every run cues at the same frames;
//  - in a window, the first of the build's outputs that fits: the native device and
//    silent outputs (platform/native/midas_outputs.cpp), the page's (platform/web/web_sound.cpp).
// An output that keeps a heard clock (a device, the page) queues each sync at the song
// frame of its row, and the front end fires it after the presented frame whose music
// time holds it, by the rule the frame output follows; the frame clock holds each frame
// to its turn on the music as heard. So a window cues at the frames of a headless run
// whatever the device's start-up time and latency, as long as the frames keep up.
// When nobody listens (silent or frame output, no --wav, no --video) the song is not
// mixed at all: its syncs come at the times the module's timing gives them.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"
#include "platform/files/data_file.h"
#include "platform/files/output_file.h"
#include "platform/sound/audio_tap.h"
#include "platform/sound/midas_output.h"
#include "platform/sound/music_progress.h"
#include "platform/sound/wav_writer.h"

namespace {

// ---- the steady clock, with a wait that a wake ends early -------------------------

std::mutex steady_lock;
std::condition_variable steady_cv;
bool steady_woken = false;

int64_t steady_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void steady_wait_until(int64_t t) {
    std::unique_lock<std::mutex> lock(steady_lock);
    if (t == midas_wall_clock::never) steady_cv.wait(lock, [] { return steady_woken; });
    else steady_cv.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t)),
                              [] { return steady_woken; });
    steady_woken = false;
}

void steady_wake() {
    {
        std::lock_guard<std::mutex> lock(steady_lock);
        steady_woken = true;
    }
    steady_cv.notify_all();
}

const midas_wall_clock steady_clock{steady_now, steady_wait_until, steady_wake};

}  // namespace

midas_kit_state& midas_kit() {
    static midas_kit_state& state = [] () -> midas_kit_state& {
        auto* s = new midas_kit_state;
        s->wall = &steady_clock;
        return *s;
    }();
    return state;
}

namespace {

midas_kit_state& kit = midas_kit();

// A sync that waits this much longer than its frame would give it (the frames cannot
// keep up with the music) fires by the music alone.
constexpr int catch_up_ms = 1000;
// The first frame waits at most this long for an output to play its first sample.
constexpr int64_t start_wait_ns = 3000000000;

// ---- the frames against the music: which song frame each presented frame is at ---

// After presented frame n the music is at (n - base) / frame rate, base being the
// frames presented when it started. Frames presented while the music is paused
// (redraws) are no music time; in a window, frames that come too late to keep up with
// the music are dropped from the reckoning (base moves down), as the wall clock drops
// them.
struct frame_follow {
    int64_t base = 0;
    uint64_t last = 0, paused_at = 0;
    bool listening = false;

    void start() {
        base = static_cast<int64_t>(last = frame_clock_presented());
        if (!listening) frame_clock_add_listener(midas_on_frame);
        listening = true;
    }
    void pause(bool paused) {
        if (paused) paused_at = last;
        else base += static_cast<int64_t>(last - paused_at);
    }
    // The song frames at rate (the kit's unless given) that the music has moved on to
    // after presented frame n; false when n is before the music's start.
    bool due(uint64_t presented, uint64_t& frames, int rate = 0) const {
        const int64_t n = static_cast<int64_t>(presented) - base;
        if (n < 0) return false;
        frames = static_cast<uint64_t>(n) * static_cast<uint64_t>(rate ? rate : kit.rate) /
                 static_cast<uint64_t>(frame_clock_rate());
        return true;
    }
    // Frame next is presented once the music has moved on to the frame before it.
    uint64_t turn(uint64_t next) const {
        uint64_t frames = 0;
        return due(next - 1, frames) ? frames : 0;
    }
} follow;

// The heard clock as the main thread reads it: never back (a device's estimate may
// wobble by a little from one buffer to the next).
uint64_t heard_seen = 0;
int64_t play_started_ns = 0;

midas_heard heard_now(uint64_t& frames) {
    if (!kit.out || !kit.out->heard_frames) return midas_heard::none;
    const midas_heard h = kit.out->heard_frames(frames);
    if (h == midas_heard::heard) frames = heard_seen = std::max(frames, heard_seen);
    return h;
}

bool paced() { return kit.out->paced && kit.out->paced(); }

// The program's callback, and what the output makes of each sync it fires.
void fire_heard(unsigned value, unsigned order, unsigned row) {
    if (const MIDASsyncCallback c = kit.callback.load()) c(value, order, row);
    if (kit.out->fired) kit.out->fired(value, heard_seen);
}

// After presented frame n: every sync whose row starts before the frame's music time,
// as the frame output fires them; a sync the frames are far behind fires by the music.
void fire_by_frame(uint64_t presented) {
    uint64_t heard = 0;
    if (heard_now(heard) != midas_heard::heard || !kit.callback.load()) return;
    uint64_t shown = 0;
    uint64_t limit = paced() && follow.due(presented, shown) ? shown : heard + 1;
    const uint64_t most_behind = static_cast<uint64_t>(kit.rate) * catch_up_ms / 1000;
    if (heard > most_behind) limit = std::max(limit, heard - most_behind);
    if (limit > 0) kit.queue.fire_due(static_cast<int64_t>(limit - 1), fire_heard);
}

}  // namespace

// Late by more than a few frames, the frames drop behind the music.
bool midas_frame_turn(uint64_t next, int64_t& wait_ns) {
    if (!kit.open || !kit.song || kit.paused.load() || !paced()) return false;
    uint64_t heard = 0;
    switch (heard_now(heard)) {
    case midas_heard::none:
        return false;
    case midas_heard::not_yet:
        // The show's first frame waits for the music to be heard.
        if (kit.wall->now() - play_started_ns > start_wait_ns) return false;
        wait_ns = 1000000;
        return true;
    case midas_heard::heard:
        break;
    }
    const uint64_t turn = follow.turn(next);
    const uint64_t fps = static_cast<uint64_t>(frame_clock_rate()), rate = static_cast<uint64_t>(kit.rate);
    if (turn > heard) {
        wait_ns = midas_frames_to_ns(turn - heard);
        return true;
    }
    // The syncs a frame fires must have been found: an output that mixes less than a
    // frame ahead of what is heard holds the frame until it has mixed that far (unless
    // it has stopped taking the music: what is heard has caught up with it).
    uint64_t shown = 0;
    const uint64_t mixed = kit.mixed_to.load();
    if (follow.due(next, shown) && mixed < shown && heard < mixed && !kit.song_end_seen.load()) {
        wait_ns = 1000000;
        return true;
    }
    wait_ns = 0;
    const uint64_t late_frames = (heard - turn) * fps / rate;
    if (late_frames > 4) {
        follow.base -= static_cast<int64_t>(late_frames);
        frame_clock_count_dropped(late_frames);
    }
    return true;
}

namespace {

// ---- frame output: the music follows the presented frames -------------------------

std::vector<int16_t> scratch(2 * midas_block_frames);

void sink_now(const midas_event& e, void*) { kit.queue.push(e.value, e.order, e.row, 0); }

void frame_frame(uint64_t presented) {
    uint64_t target = 0;
    if (!follow.due(presented, target)) return;
    int16_t* out = kit.song->mixed() ? scratch.data() : nullptr;
    while (kit.song->position() < target) {
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(target - kit.song->position(), midas_block_frames));
        midas_advance(out, n, sink_now, nullptr);
        kit.queue.fire_due(0, kit.callback.load());
    }
}

int frame_rate() { return 48000; }
void frame_wake() { kit.queue.fire_due(0, kit.callback.load()); }

const midas_output frame_output{.name = "frame", .heard = false, .follows_frames = true, .rate = frame_rate,
                                .locked = midas_run_now, .wake = frame_wake, .frame = frame_frame};

// ---- lead-in: ahead of --start the music follows the frames as a headless run's --

// The frames up to a start or a seek forward are computed, not shown, as fast as they
// can be (video_access.cpp): the music follows them on a song that is timed, not mixed,
// at the headless rate, so every cue falls on the frame of a whole headless run. At the
// frame before the first shown one the output's own song is moved to the same moment
// and the output starts. In a window the song is kept between seeks: it is where a
// headless run's music was at the last frame it followed.
constexpr int lead_rate = 48000;
struct {
    std::unique_ptr<midas_song> song;   // null when none has been needed
    bool active = false;                // leading in now
    uint64_t last_frame = 0;            // the presented frame that ends it
    uint64_t passed = 0;                // syncs the song has passed since play started
    uint64_t skip = 0;                  // the next ones it passes, which the output fired early
} lead;

void sink_lead(const midas_event& e, void*) {
    ++lead.passed;
    if (lead.skip > 0) {
        --lead.skip;
        return;
    }
    kit.queue.push(e.value, e.order, e.row, 0);
}

void start_output() {
    play_started_ns = kit.wall->now();
    if (kit.out->start) kit.out->start();
}

void end_lead_in() {
    lead.active = false;
    // The same moment at the output's rate; the frame output keeps its own base.
    uint64_t at = lead.song->time() * static_cast<uint64_t>(kit.rate) / lead_rate;
    // Headless, the output's own song follows the frames from here on.
    if (kit.out->follows_frames) lead.song.reset();
    kit.out->locked(
        [](void* a) {
            if (!kit.song) return;
            kit.song->seek_frame(*static_cast<uint64_t*>(a));
            kit.mixed_to.store(kit.song->position());
        },
        &at);
    start_output();
}

// Moves the lead-in's song on to where the music is after presented frame n.
void lead_follow(uint64_t presented, midas_event_sink sink, void* user) {
    uint64_t target = 0;
    if (!follow.due(presented, target, lead_rate)) return;
    while (lead.song->position() < target) {
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(target - lead.song->position(), midas_block_frames));
        lead.song->advance(nullptr, n, sink, user);
        kit.queue.fire_due(0, kit.callback.load());
    }
}

void lead_on_frame(uint64_t presented) {
    lead_follow(presented, sink_lead, nullptr);
    if (presented >= lead.last_frame) end_lead_in();
}

// ---- the --wav recording -------------------------------------------------------------

// Never destroyed: an exit may come while the audio side still writes.
wav_writer& wav = *new wav_writer;

void wav_tap(const int16_t* samples, std::size_t frames, int, int) {
    if (!wav.write(samples, frames)) output_report_failure("writing the WAV file " + g_options.wav + " failed: " + wav.cause());
}

// --wav (when given, once): the file is opened for the music at rate and the kit's music
// taps into it; when it cannot be, says why and quits with status 1.
void wav_start(int rate) {
    if (g_options.wav.empty() || wav.is_open()) return;
    std::string error;
    if (!wav.open(g_options.wav, rate, 2, error)) {
        std::fprintf(stderr, "quillon: --wav: %s\n", error.c_str());
        platform_quit(1);
        return;
    }
    static bool tapped = false;
    if (!tapped) audio_tap_add(wav_tap);
    tapped = true;
}

void wav_finish() {
    std::string error;
    if (wav.is_open() && !wav.close(error)) output_report_failure("could not finish the WAV file: " + error);
}

// -------------------------------------------------------------------------------------

const midas_output* choose_output() {
    if (g_options.headless) return &frame_output;
    const midas_output* const* outs = midas_window_outputs;
    auto usable = [](const midas_output* o) { return !o->usable || o->usable(); };
    for (const midas_output* const* o = outs; *o; ++o)
        if ((*o)->heard == !g_options.nosound && usable(*o)) return *o;
    for (const midas_output* const* o = outs; *o; ++o)
        if (usable(*o)) return *o;
    return &frame_output;
}

void stop_playing() {
    if (!kit.out) return;
    if (kit.out->stop) kit.out->stop();
    kit.out->locked([](void*) { kit.song.reset(); }, nullptr);
    kit.queue.clear();
}

void close_output() {
    stop_playing();
    if (kit.out && kit.out->close) kit.out->close();
    wav_finish();
    kit.open = false;
}

void on_quit() {
    if (kit.open) close_output();
}

void wake() {
    if (kit.out && kit.out->wake) kit.out->wake();
}

void volume_changed() {
    if (kit.open && kit.out && kit.out->volume) kit.out->volume();
}

// Someone hears or records the music: it must be mixed.
bool listened() { return kit.out->heard || !g_options.wav.empty() || !g_options.video.empty(); }

}  // namespace

int64_t midas_music_now() { return kit.paused.load() ? kit.frozen.load() : kit.wall->now() - kit.offset.load(); }

void midas_music_wait_until(int64_t t) {
    kit.wall->wait_until(t == midas_wall_clock::never || kit.paused.load() ? midas_wall_clock::never
                                                                           : t + kit.offset.load());
}

int64_t midas_frames_to_ns(uint64_t frames) {
    return static_cast<int64_t>(frames * 1000000000 / static_cast<uint64_t>(kit.rate));
}

int64_t midas_ns_for_frames(uint64_t frames) {
    const auto rate = static_cast<uint64_t>(kit.rate);
    return static_cast<int64_t>((frames * 1000000000 + rate - 1) / rate);
}

uint64_t midas_frames_in_ns(int64_t ns) {
    return ns > 0 ? static_cast<uint64_t>(ns) * static_cast<uint64_t>(kit.rate) / 1000000000 : 0;
}

void midas_advance(int16_t* out, std::size_t frames, midas_event_sink sink, void* user) {
    if (!kit.song) {
        if (out) std::fill(out, out + 2 * frames, int16_t{0});
        return;
    }
    // In pieces that end where frames begin: a sync is found in the piece that holds its
    // row's start and reported at that piece's start, so whichever output mixes it, in
    // whatever blocks, it falls between the same two frames as in a headless run.
    const uint64_t rate = static_cast<uint64_t>(kit.rate), fps = static_cast<uint64_t>(kit.frame_rate.load());
    int16_t* piece = out;
    for (std::size_t left = frames; left > 0;) {
        const uint64_t at = kit.song->position();
        uint64_t next = (at * fps / rate + 1) * rate / fps;
        if (next <= at) next = (at * fps / rate + 2) * rate / fps;
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(left, next - at));
        kit.song->advance(piece, n, sink, user);
        if (!kit.song_end_seen.load() && kit.song->ended()) {
            kit.song_end.store(at);
            kit.song_end_seen.store(true);
        }
        if (piece) piece += 2 * n;
        left -= n;
    }
    kit.mixed_to.store(kit.song->position());
    if (out) audio_tap_feed(out, frames, kit.rate, 2);
}

void midas_sink_heard(const midas_event& e, void*) {
    kit.queue.push(e.value, e.order, e.row, static_cast<int64_t>(e.frame));
}

int midas_heard_volume() { return kit.muted.load() ? 0 : kit.volume.load(); }

void midas_run_now(void (*fn)(void*), void* arg) { fn(arg); }

void midas_apply_volume(int16_t* samples, std::size_t count, int volume) {
    if (volume >= 100) return;
    // Squared, so equal steps sound like equal steps; below 1.0 in 16 fractional bits.
    const int32_t gain = std::max(volume, 0) * std::max(volume, 0) * 65536 / 10000;
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((samples[i] * gain) >> 16);
}

bool midas_catch_up(uint64_t presented, uint64_t last_frame) {
    if (!kit.open || !kit.song) return false;
    if (lead.active) {
        lead.last_frame = last_frame;
        return true;
    }
    if (kit.out->follows_frames) return true;   // headless: the music follows the frames already
    // At the end the output's song is moved to the moment, which then is its position as
    // well: the frames' reckoning only when play began at the song's start, not at a part.
    if (!kit.out->plays_on || kit.sought) return false;
    if (!lead.song) {
        lead.song = midas_song_timed(kit.module, lead_rate);
        if (!lead.song) return false;   // only mixing would find the cues
        lead.passed = 0;
    }
    if (kit.out->stop) kit.out->stop();
    const uint64_t fired = kit.queue.fired() - kit.fired_base;
    kit.queue.clear();
    // On to where a headless run's music is after that frame. An output that fires its syncs by the wall clock can
    // have fired one a little before or after a headless run does: none fires twice,
    // none is lost.
    std::vector<midas_event> passed;
    lead.skip = 0;
    lead_follow(
        presented,
        [](const midas_event& e, void* user) {
            ++lead.passed;
            static_cast<std::vector<midas_event>*>(user)->push_back(e);
        },
        &passed);
    if (fired >= lead.passed) {
        lead.skip = fired - lead.passed;
    } else {
        const auto missing = static_cast<std::size_t>(std::min<uint64_t>(lead.passed - fired, passed.size()));
        for (std::size_t i = passed.size() - missing; i < passed.size(); ++i)
            kit.queue.push(passed[i].value, passed[i].order, passed[i].row, 0);
        kit.queue.fire_due(0, kit.callback.load());
    }
    lead.active = true;
    lead.last_frame = last_frame;
    return true;
}

void midas_become_player() {
    const midas_output* out = choose_output();
    if (out == kit.out) return;
    // The device the set-up names now, as a run started again would read it.
    std::string why;
    const midas_config config = midas_config_load(midas_config_path(), &why);
    if (why.empty()) kit.config = config;
    if (!g_options.audio_device.empty()) kit.config.device = midas_config_device_name(g_options.audio_device);
    if (!kit.open || !kit.song || !kit.module) {   // the music is over: nothing to play on
        kit.out = out;
        return;
    }
    // The song the frames have followed is timed at the headless rate, which is the
    // lead-in's own; the syncs it passed have fired.
    lead.song = std::move(kit.song);
    lead.passed = kit.queue.fired() - kit.fired_base;
    lead.skip = 0;
    lead.last_frame = g_options.start_frame - 1;
    lead.active = true;
    kit.out = out;
    kit.rate = out->rate();
    if (out->open) out->open();
    volume_changed();
    std::unique_ptr<midas_song> song;
    if (!listened()) song = midas_song_timed(kit.module, kit.rate);
    if (!song) song = midas_song_mixed(kit.module, kit.rate, false);
    kit.song_end.store(0);
    kit.song_end_seen.store(false);
    heard_seen = 0;
    kit.mixed_to.store(0);
    kit.frame_rate.store(frame_clock_rate());
    kit.out->locked([](void* s) { kit.song = std::move(*static_cast<std::unique_ptr<midas_song>*>(s)); }, &song);
}

void midas_on_frame(uint64_t presented) {
    follow.last = presented;
    if (lead.active) {
        if (kit.open) lead_on_frame(presented);
        return;
    }
    if (!kit.open || !kit.song || kit.paused.load()) return;
    if (kit.out->frame) kit.out->frame(presented);
    fire_by_frame(presented);
}

void midas_use_clock(const midas_wall_clock* clock) { kit.wall = clock ? clock : &steady_clock; }

int MIDASstartup() {
    const std::string path = midas_config_path();
    std::string why;
    kit.config = midas_config_load(path, &why);
    kit.config_bad = !why.empty();
    if (kit.config_bad) data_file_complain(path.c_str(), why);
    if (!g_options.audio_device.empty()) kit.config.device = midas_config_device_name(g_options.audio_device);
    kit.volume.store(g_options.volume);
    if (!kit.open) kit.out = choose_output();
    return 1;
}

// Every output can play (a device that fails gives way to the silent one), and finding
// out would keep the show waiting on the device; a set-up that cannot be read is not
// accepted.
int MIDASdetectSoundCard() { return kit.config_bad ? 0 : 1; }

int MIDASconfig() {
    if (!g_options.setup) return 1;
    std::vector<std::string> devices;
    if (kit.out && kit.out->list) kit.out->list(devices);
    if (!midas_config_dialogue(kit.config, devices)) return 0;
    const std::string path = midas_config_path();
    if (!midas_config_save(path, kit.config))
        std::fprintf(stderr, "quillon: could not save the sound set-up to %s\n", path.c_str());
    return 1;
}

int MIDASinit() {
    if (kit.open) return 1;
    if (!kit.out) MIDASstartup();
    kit.rate = kit.out->rate();
    if (kit.out->open) kit.out->open();
    wav_start(kit.rate);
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
    std::unique_ptr<midas_song> song;
    if (!loopSong && !listened()) song = midas_song_timed(module, kit.rate);
    if (!song) song = midas_song_mixed(module, kit.rate, loopSong != 0);
    kit.module = module;
    kit.sought = false;
    kit.fired_base = kit.queue.fired();
    lead.song.reset();
    lead.active = false;
    kit.song_end.store(0);
    kit.song_end_seen.store(false);
    heard_seen = 0;
    kit.mixed_to.store(0);
    kit.frame_rate.store(frame_clock_rate());
    follow.start();
    frame_clock_follow_music(midas_frame_turn);
    kit.out->locked([](void* s) { kit.song = std::move(*static_cast<std::unique_ptr<midas_song>*>(s)); }, &song);
    // A start further in: a lead-in unless the song is already the one a headless run
    // times its cues by.
    const bool headless_timed = kit.out->follows_frames && !kit.song->mixed() && kit.rate == lead_rate;
    if (g_options.start_frame > 1 && !loopSong && !headless_timed) {
        lead.song = midas_song_timed(module, lead_rate);
        if (!lead.song) lead.song = midas_song_mixed(module, lead_rate, false);
        lead.active = true;
        lead.passed = lead.skip = 0;
        lead.last_frame = g_options.start_frame - 1;
        return 1;
    }
    start_output();
    return 1;
}

int MIDASseekSync(MIDASmodulePlayHandle, unsigned syncInfo, int count) {
    if (!kit.song) return 0;
    struct target {
        int order = 0, row = 0, on_row = 0;
        unsigned value;
    } t{0, 0, 0, syncInfo};
    if (!midas_find_sync(kit.module, syncInfo, count, t.order, t.row, t.on_row)) return 0;
    // The renderer's lock for each output; the firer (its own consumer) skips what is stale.
    kit.out->locked(
        [](void* arg) {
            const auto* a = static_cast<const target*>(arg);
            kit.song->seek(a->order, a->row, a->value, a->on_row);
            kit.queue.drop_queued();
            if (kit.out->moved) kit.out->moved();
        },
        &t);
    kit.sought = true;
    kit.fired_base = kit.queue.fired();
    wake();
    return 1;
}

int MIDASsetMusicSyncCallback(MIDASmodulePlayHandle, MIDASsyncCallback callback) {
    kit.callback.store(callback);
    wake();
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
    if (kit.paused.load() == p) return p;
    if (p) {
        kit.frozen.store(kit.wall->now() - kit.offset.load());
        kit.paused.store(true);
    } else {
        kit.offset.store(kit.wall->now() - kit.frozen.load());
        kit.paused.store(false);
    }
    follow.pause(p);
    if (kit.out && kit.out->pause) kit.out->pause(p);
    return p;
}

int MIDASmusicPaused() { return kit.paused.load(); }

int MIDASsetMute(int mute) {
    kit.muted.store(mute != 0);
    volume_changed();
    return mute != 0;
}

int MIDASgetMute() { return kit.muted.load(); }

int MIDASsetVolume(int volume) {
    kit.volume.store(std::clamp(volume, 0, 100));
    volume_changed();
    return kit.volume.load();
}

int MIDASgetVolume() { return kit.volume.load(); }

int MIDASchangeVolume(int steps) {
    kit.muted.store(false);
    return MIDASsetVolume(kit.volume.load() + steps * MIDASvolumeStep);
}

int MIDAScountSyncs(MIDASmodule module, unsigned syncInfo, int most) {
    int n = 0, order = 0, row = 0, on_row = 0;
    while (module && n < most && midas_find_sync(module, syncInfo, n + 1, order, row, on_row)) ++n;
    return n;
}

// With a heard clock the song has ended once its end is heard: it is mixed ahead.
int MIDASsongEnded() {
    if (!kit.open || !kit.out || !kit.song) return 0;
    struct end {
        bool ended = false;
        uint64_t at = 0;
    } e;
    kit.out->locked(
        [](void* p) {
            auto* e = static_cast<end*>(p);
            e->ended = kit.song && kit.song->ended();
            e->at = kit.song_end.load();
        },
        &e);
    if (!e.ended) return 0;
    uint64_t heard = 0;
    const midas_heard h = heard_now(heard);
    return h == midas_heard::none || (h == midas_heard::heard && heard >= e.at) ? 1 : 0;
}

// Only a mixed song moves the module on (a recording listens, so its song is mixed).
bool midas_music_progress(double& position_seconds, double& length_seconds) {
    if (!kit.song || !kit.song->mixed() || !kit.module || !kit.module->mod) return false;
    openmpt_module* mod = kit.module->mod;
    position_seconds = openmpt_module_get_position_seconds(mod);
    length_seconds = openmpt_module_get_duration_seconds(mod);
    return length_seconds > 0;
}

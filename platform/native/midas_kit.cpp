// The sound kit's calls and its three outputs, each a record of routines chosen once at
// MIDASstartup:
//  - device: SDL2 audio (or a test's device), opened off the start-up path; the audio
//    callback mixes, syncs wait in a queue until their row is heard (the device buffer
//    ahead of the speaker) and a sync thread fires them;
//  - silent: --nosound in a window; a thread moves the song on the wall clock and sleeps
//    until the next sync is due (or, when a tap listens, until more music is needed);
//  - frame: headless; after each presented frame n the song moves on to n / frame rate
//    and its syncs fire there, so every run cues at the same frames.
// When nobody listens (silent or frame output, no --wav, no --video) the song is not
// mixed at all: its syncs come at the times the module's timing gives them.
#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/files/data_file.h"
#include "platform/sound/audio_tap.h"
#include "platform/sound/midas.h"
#include "platform/sound/midas_clock.h"
#include "platform/sound/midas_config.h"
#include "platform/sound/midas_kit_common.h"
#include "platform/sound/midas_player.h"
#include "platform/sound/midas_song.h"
#include "platform/sound/midas_sync_queue.h"
#include "platform/sound/music_progress.h"

namespace {

constexpr int64_t never = midas_wall_clock::never;
// Set when the sound device failed, for the rest of the run across its restarts.
constexpr const char* no_device_variable = "QUILLON_SOUND_DEVICE_FAILED";
constexpr std::size_t block_frames = 1024;   // the most mixed at once for a tap

// The steady clock, with a wait that a wake ends early.
std::mutex steady_lock;
std::condition_variable steady_cv;
bool steady_woken = false;

int64_t steady_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void steady_wait_until(int64_t t) {
    std::unique_lock<std::mutex> lock(steady_lock);
    if (t == never) steady_cv.wait(lock, [] { return steady_woken; });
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

// SDL's audio: one device open at a time, its callback handing the stream to fill.
SDL_AudioDeviceID sdl_id = 0;
midas_audio_device::fill_fn sdl_fill = nullptr;

bool sdl_init() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
void sdl_quit() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

void sdl_list(std::vector<std::string>& names) {
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
}

void sdl_callback(void*, Uint8* stream, int len) {
    sdl_fill(reinterpret_cast<int16_t*>(stream), static_cast<std::size_t>(len) / 4);
}

int sdl_open(const char* name, int rate, int frames, midas_audio_device::fill_fn fill) {
    SDL_AudioSpec want{}, obtained{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(frames);
    want.callback = sdl_callback;
    sdl_fill = fill;
    sdl_id = SDL_OpenAudioDevice(name, 0, &want, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    return sdl_id ? std::max<int>(obtained.samples, 1) : 0;
}

void sdl_play(bool playing) { SDL_PauseAudioDevice(sdl_id, playing ? 0 : 1); }
void sdl_lock() { SDL_LockAudioDevice(sdl_id); }
void sdl_unlock() { SDL_UnlockAudioDevice(sdl_id); }

void sdl_close() {
    SDL_CloseAudioDevice(sdl_id);
    sdl_id = 0;
}

const midas_audio_device sdl_device{sdl_init, sdl_quit,   sdl_list,  sdl_open, sdl_play,
                                    sdl_lock, sdl_unlock, sdl_close, SDL_GetError};

struct kit_output {
    bool (*open)();                            // false: this output cannot play
    void (*list)(std::vector<std::string>&);   // output names for the set-up dialogue
    void (*start)();                           // kit.song is set: it begins to move on
    void (*stop)();                            // on return nothing of the output touches kit.song
    void (*locked)(void (*fn)(void*), void* arg);   // runs fn with the renderer held off kit.song
    void (*pause)(bool paused);                // the music clock has just stopped or gone on
    void (*moved)();                           // the song was sought (under locked)
    void (*wake)();                            // syncs may be due that were not (a callback, a seek)
    void (*close)();
};

struct kit_state {
    midas_config config;
    bool config_bad = false;
    const kit_output* out = nullptr;
    int rate = 48000;
    const midas_audio_device* device = &sdl_device;
    bool device_init = false;   // device->init succeeded; quit at close
    bool open = false;
    bool quit_hooked = false;

    std::unique_ptr<midas_song> song;   // the renderer reads it under the output's lock
    midas_module* module = nullptr;     // the module song plays
    std::atomic<MIDASsyncCallback> callback{nullptr};
    midas_sync_queue queue;

    // The music clock: the wall clock less the time spent paused.
    const midas_wall_clock* wall = &steady_clock;
    std::atomic<bool> paused{false};
    std::atomic<int64_t> offset{0}, frozen{0};

    std::atomic<bool> muted{false};
    std::atomic<int> volume{100};
};

// Never destroyed: an exit may come while the audio side still runs.
kit_state& kit = *new kit_state;

int64_t music_now() { return kit.paused.load() ? kit.frozen.load() : kit.wall->now() - kit.offset.load(); }

void music_wait_until(int64_t t) {
    kit.wall->wait_until(t == never || kit.paused.load() ? never : t + kit.offset.load());
}

int64_t frames_to_ns(uint64_t frames) { return static_cast<int64_t>(frames * 1000000000 / static_cast<uint64_t>(kit.rate)); }
// The first moment at which frames have passed.
int64_t ns_for_frames(uint64_t frames) {
    const auto rate = static_cast<uint64_t>(kit.rate);
    return static_cast<int64_t>((frames * 1000000000 + rate - 1) / rate);
}
uint64_t frames_in_ns(int64_t ns) {
    return ns > 0 ? static_cast<uint64_t>(ns) * static_cast<uint64_t>(kit.rate) / 1000000000 : 0;
}

void fire_due(int64_t now) { kit.queue.fire_due(now, kit.callback.load()); }

// Moves the song on by frames, through the taps when it is mixed; syncs go to sink.
void advance(int16_t* out, std::size_t frames, midas_event_sink sink, void* user) {
    if (!kit.song) {
        if (out) std::fill(out, out + 2 * frames, int16_t{0});
        return;
    }
    kit.song->advance(out, frames, sink, user);
    if (out) audio_tap_feed(out, frames, kit.rate, 2);
}

struct due_context {
    int64_t base_ns;       // when song frame base_frame is heard
    uint64_t base_frame;
};

void sink_due(const midas_event& e, void* user) {
    auto* c = static_cast<due_context*>(user);
    kit.queue.push(e.value, e.order, e.row, c->base_ns + frames_to_ns(e.frame - c->base_frame));
}

void sink_now(const midas_event& e, void*) { kit.queue.push(e.value, e.order, e.row, 0); }

// ---- frame output: the music follows the presented frames -------------------------

struct {
    midas_frame_follow follow;
    std::vector<int16_t> scratch = std::vector<int16_t>(2 * block_frames);
} frame_out;

// ---- lead-in: ahead of --start the music follows the frames as a headless run's --

// The first frames are computed, not shown, as fast as they can be (video_access.cpp):
// the music follows them on a song that is timed, not mixed, at the headless rate, so
// every cue falls on the frame of a whole headless run. At the frame before the first
// shown one the output's own song is moved to the same moment and the output starts.
constexpr int lead_rate = 48000;
struct {
    std::unique_ptr<midas_song> song;   // null when no lead-in runs
    uint64_t last_frame = 0;            // the presented frame that ends it
} lead;

bool frame_open() { return true; }
void no_list(std::vector<std::string>&) {}

void frame_start() { frame_out.follow.start(); }

void frame_stop() {}
void run_now(void (*fn)(void*), void* arg) { fn(arg); }
void nothing() {}

void frame_pause(bool paused) { frame_out.follow.pause(paused); }

void frame_wake() { fire_due(0); }
void frame_close() {}

const kit_output frame_output{frame_open, no_list, frame_start, frame_stop,
                              run_now, frame_pause, nothing, frame_wake, frame_close};

// ---- silent output: the song on the wall clock, nothing played ---------------------

struct {
    std::mutex lock;   // guards kit.song against the thread
    std::thread thread;
    std::atomic<bool> running{false};
    int64_t start_ns = 0;   // music time of song frame 0
    std::vector<int16_t> scratch = std::vector<int16_t>(2 * block_frames);
} silent_out;

// How far ahead a listened-to song is mixed: a tap gets its music in blocks, and the
// syncs found in them wait in the queue for their moment.
constexpr int64_t silent_ahead_ns = 50000000;

// One look at the clock: moves the song on as far as needed, fires what is due, and
// says when to look again (a sync held for want of a callback waits for its wake).
int64_t silent_step(int64_t now) {
    std::lock_guard<std::mutex> lock(silent_out.lock);
    if (!kit.song) return never;
    due_context c{silent_out.start_ns, 0};
    int64_t next = never;
    if (kit.song->mixed()) {
        // Mixed for a tap: ahead of the clock, in blocks; the syncs found wait their turn.
        const uint64_t target = frames_in_ns(now + silent_ahead_ns - silent_out.start_ns);
        while (kit.song->position() < target) {
            const auto n = static_cast<std::size_t>(std::min<uint64_t>(target - kit.song->position(), block_frames));
            advance(silent_out.scratch.data(), n, sink_due, &c);
        }
        next = silent_out.start_ns + frames_to_ns(kit.song->position()) - silent_ahead_ns / 2;
    } else {
        // Timed only: up to now, then asleep until the block that holds the next sync.
        const uint64_t target = frames_in_ns(now - silent_out.start_ns);
        if (kit.song->position() < target)
            advance(nullptr, static_cast<std::size_t>(target - kit.song->position()), sink_due, &c);
        // With no sync left, once more at the song's end, so that the end is seen.
        int64_t to_next = kit.song->frames_to_next_sync();
        if (to_next < 0 && !kit.song->ended()) to_next = kit.song->frames_to_end();
        if (to_next >= 0)
            next = silent_out.start_ns + ns_for_frames(kit.song->position() + static_cast<uint64_t>(to_next) + 1);
    }
    const MIDASsyncCallback callback = kit.callback.load();
    const int64_t due = kit.queue.fire_due(now, callback);
    return callback ? std::min(next, due) : next;
}

void silent_thread() {
    while (silent_out.running.load()) {
        const int64_t next = silent_step(music_now());
        if (silent_out.running.load()) music_wait_until(next);
    }
}

bool silent_open() { return true; }

void silent_start() {
    silent_out.start_ns = music_now() - frames_to_ns(kit.song ? kit.song->position() : 0);
    silent_out.running.store(true);
    silent_out.thread = std::thread(silent_thread);
}

void silent_stop() {
    silent_out.running.store(false);
    kit.wall->wake();
    if (silent_out.thread.joinable()) silent_out.thread.join();
}

void silent_locked(void (*fn)(void*), void* arg) {
    std::lock_guard<std::mutex> lock(silent_out.lock);
    fn(arg);
}

// Music mixed ahead was handed on already; what comes after the seek starts now.
void silent_moved() {
    if (kit.song) silent_out.start_ns = music_now() - frames_to_ns(kit.song->position());
}

void silent_pause(bool) { kit.wall->wake(); }
void silent_wake() { kit.wall->wake(); }
void silent_close() {}

const kit_output silent_output{silent_open, no_list, silent_start, silent_stop,
                               silent_locked, silent_pause, silent_moved, silent_wake, silent_close};

// ---- device output: an audio device (SDL's) ----------------------------------------

struct {
    bool open = false;
    int frames = 0;   // frames per device buffer, as obtained
    std::thread opener;
    std::mutex handover;   // the states below, between the opener and the kit's calls
    bool opened = false, failed = false, started = false, want_start = false;
    std::thread sync_thread;
    std::atomic<bool> running{false};
} device_out;


void device_fill(int16_t* out, std::size_t frames) {
    // This block is heard after the one the device is playing now.
    due_context c{music_now() + frames_to_ns(static_cast<uint64_t>(device_out.frames)), kit.song ? kit.song->position() : 0};
    advance(out, frames, sink_due, &c);
    // What is heard at the volume set: after the taps, so recordings keep the music as it is.
    midas_apply_volume(out, 2 * frames, kit.muted.load() ? 0 : kit.volume.load());
}

void sync_thread() {
    // New syncs come with the callback's blocks, at least one buffer ahead of their time.
    const int64_t period = frames_to_ns(static_cast<uint64_t>(std::max(device_out.frames, 64)));
    while (device_out.running.load()) {
        const int64_t now = music_now();
        const MIDASsyncCallback callback = kit.callback.load();
        const int64_t next = kit.queue.fire_due(now, callback);
        music_wait_until(callback ? std::min(next, now + period) : now + period);
    }
}

bool open_device(const char* name) {
    device_out.frames = kit.device->open(name, kit.config.rate, kit.config.buffer, device_fill);
    device_out.open = device_out.frames > 0;
    return device_out.open;
}

bool init_device() {
    if (!kit.device_init) kit.device_init = kit.device->init();
    return kit.device_init;
}

// Under device_out.handover.
void device_start_now() {
    device_out.started = true;
    device_out.running.store(true);
    device_out.sync_thread = std::thread(sync_thread);
    if (!kit.paused.load()) kit.device->play(true);
}

// Opening a device can take a while (a sound server, a busy card): the show does not
// wait for it. The music starts when the device is there, or on the silent output when
// it cannot be had.
void device_opener() {
    bool ok = false;
    if (init_device()) {
        if (!kit.config.device.empty()) {
            ok = open_device(kit.config.device.c_str());
            if (!ok && !g_options.audio_device.empty())
                std::fprintf(stderr,
                             "quillon: --audio-device: no output named \"%s\" could be opened (quillon --setup "
                             "lists them); the system default plays\n",
                             kit.config.device.c_str());
        }
        if (!ok) ok = open_device(nullptr);
    }
    std::lock_guard<std::mutex> lock(device_out.handover);
    if (ok) {
        device_out.opened = true;
        if (device_out.want_start) device_start_now();
    } else {
        std::fprintf(stderr, "quillon: sound output failed (%s); the show goes on without sound\n", kit.device->error());
        device_out.failed = true;
        if (device_out.want_start) silent_start();
    }
}

// Even the audio subsystem's start asks the sound server: that is the opener's too.
bool device_open() {
    device_out.opener = std::thread(device_opener);
    return true;
}

void device_list(std::vector<std::string>& names) {
    if (init_device()) kit.device->list(names);
}

void device_start() {
    std::lock_guard<std::mutex> lock(device_out.handover);
    device_out.want_start = true;
    if (device_out.opened) device_start_now();
    else if (device_out.failed) silent_start();
}

void device_stop() {
    std::lock_guard<std::mutex> lock(device_out.handover);
    device_out.want_start = false;
    if (device_out.failed) {
        silent_stop();
    } else if (device_out.started) {
        kit.device->play(false);
        device_out.started = false;
        device_out.running.store(false);
        kit.wall->wake();
        if (device_out.sync_thread.joinable()) device_out.sync_thread.join();
    }
}

void device_locked(void (*fn)(void*), void* arg) {
    std::lock_guard<std::mutex> lock(device_out.handover);
    if (device_out.failed) {
        silent_locked(fn, arg);
    } else if (device_out.opened) {
        kit.device->lock();
        fn(arg);
        kit.device->unlock();
    } else {
        fn(arg);   // not open yet: nothing renders
    }
}

void device_moved() {
    if (device_out.failed) silent_moved();
}

void device_pause(bool paused) {
    std::lock_guard<std::mutex> lock(device_out.handover);
    if (device_out.started) kit.device->play(!paused);
    kit.wall->wake();
}

void device_wake() { kit.wall->wake(); }

void device_close() {
    if (device_out.opener.joinable()) device_out.opener.join();
    device_stop();
    if (device_out.open) kit.device->close();
    device_out.open = false;
    device_out.opened = device_out.failed = false;
}

const kit_output device_output{device_open, device_list, device_start, device_stop,
                               device_locked, device_pause, device_moved, device_wake, device_close};

// -------------------------------------------------------------------------------------

void stop_playing() {
    if (!kit.out) return;
    kit.out->stop();
    kit.out->locked([](void*) { kit.song.reset(); }, nullptr);
    kit.queue.clear();
}

void close_output() {
    stop_playing();
    if (kit.out) kit.out->close();
    if (kit.device_init) kit.device->quit();
    kit.device_init = false;
    midas_wav_finish();
    kit.open = false;
}

void on_quit() {
    // A jump or a seek starts the program again: a device that failed is not tried (nor
    // its library's complaints printed) again in this run. Set here, on the main thread,
    // where nothing else reads the environment at the same time.
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(device_out.handover);
        failed = device_out.failed;
    }
    if (kit.out == &device_output && failed) setenv(no_device_variable, "1", 1);
    if (kit.open) close_output();
}

// Someone hears or records the music: it must be mixed.
bool listened() {
    return kit.out == &device_output || !g_options.wav.empty() || !g_options.video.empty();
}

}  // namespace

void midas_apply_volume(int16_t* samples, std::size_t count, int volume) {
    if (volume >= 100) return;
    // Squared, so equal steps sound like equal steps; below 1.0 in 16 fractional bits.
    const int32_t gain = std::max(volume, 0) * std::max(volume, 0) * 65536 / 10000;
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((samples[i] * gain) >> 16);
}

namespace {

void end_lead_in(uint64_t lead_position) {
    lead.song.reset();
    // The same moment at the output's rate; the frame output keeps its own base.
    uint64_t at = lead_position * static_cast<uint64_t>(kit.rate) / lead_rate;
    kit.out->locked([](void* a) { if (kit.song) kit.song->seek_frame(*static_cast<uint64_t*>(a)); }, &at);
    if (kit.out != &frame_output) kit.out->start();
}

void lead_on_frame(uint64_t presented) {
    uint64_t target = 0;
    if (!kit.open || !frame_out.follow.due(presented, lead_rate, target)) return;
    while (lead.song->position() < target) {
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(target - lead.song->position(), block_frames));
        lead.song->advance(nullptr, n, sink_now, nullptr);
        fire_due(0);
    }
    if (presented >= lead.last_frame) end_lead_in(target);
}

}  // namespace

void midas_on_frame(uint64_t presented) {
    frame_out.follow.frame(presented);
    if (lead.song) {
        lead_on_frame(presented);
        return;
    }
    uint64_t target = 0;
    if (kit.out != &frame_output || !kit.open || !kit.song || kit.paused.load() ||
        !frame_out.follow.due(presented, kit.rate, target))
        return;
    int16_t* out = kit.song->mixed() ? frame_out.scratch.data() : nullptr;
    while (kit.song->position() < target) {
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(target - kit.song->position(), block_frames));
        advance(out, n, sink_now, nullptr);
        fire_due(0);
    }
}

void midas_use_clock(const midas_wall_clock* clock) { kit.wall = clock ? clock : &steady_clock; }

void midas_use_device(const midas_audio_device* device) { kit.device = device ? device : &sdl_device; }

int MIDASstartup() {
    const std::string path = midas_config_path();
    std::string why;
    kit.config = midas_config_load(path, &why);
    kit.config_bad = !why.empty();
    if (kit.config_bad) data_file_complain(path.c_str(), why);
    if (!g_options.audio_device.empty()) kit.config.device = midas_config_device_name(g_options.audio_device);
    kit.volume.store(g_options.volume);
    const bool device_failed = std::getenv(no_device_variable) != nullptr;
    if (!kit.open)
        kit.out = g_options.headless                       ? &frame_output
                  : g_options.nosound || device_failed ? &silent_output
                                                       : &device_output;
    return 1;
}

// Every output can play (a device that fails gives way to the silent one), and finding
// out would keep the show waiting on the device; a set-up that cannot be read is not
// accepted.
int MIDASdetectSoundCard() { return kit.config_bad ? 0 : 1; }

int MIDASconfig() {
    if (!g_options.setup) return 1;
    std::vector<std::string> devices;
    if (kit.out) kit.out->list(devices);
    if (!midas_config_dialogue(kit.config, devices)) return 0;
    const std::string path = midas_config_path();
    if (!midas_config_save(path, kit.config))
        std::fprintf(stderr, "quillon: could not save the sound set-up to %s\n", path.c_str());
    return 1;
}

int MIDASinit() {
    if (kit.open) return 1;
    if (!kit.out) MIDASstartup();
    kit.rate = kit.out == &device_output ? kit.config.rate : 48000;
    if (!kit.out->open()) kit.out = &silent_output;
    midas_wav_start(kit.rate);
    kit.open = true;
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
    kit.out->locked([](void* s) { kit.song = std::move(*static_cast<std::unique_ptr<midas_song>*>(s)); }, &song);
    // A start further in: a lead-in unless the song is already the one a headless run
    // times its cues by.
    const bool headless_timed = kit.out == &frame_output && !kit.song->mixed() && kit.rate == lead_rate;
    if (g_options.start_frame > 1 && !loopSong && !headless_timed) {
        lead.song = midas_song_timed(module, lead_rate);
        if (!lead.song) lead.song = midas_song_mixed(module, lead_rate, false);
        lead.last_frame = g_options.start_frame - 1;
        frame_out.follow.start();
        if (kit.out == &frame_output) kit.out->start();
        return 1;
    }
    kit.out->start();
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
            kit.out->moved();
        },
        &t);
    kit.out->wake();
    return 1;
}

int MIDASsetMusicSyncCallback(MIDASmodulePlayHandle, MIDASsyncCallback callback) {
    kit.callback.store(callback);
    if (kit.out) kit.out->wake();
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
    if (kit.out) kit.out->pause(p);
    return p;
}

int MIDASmusicPaused() { return kit.paused.load(); }

int MIDASsetMute(int mute) {
    kit.muted.store(mute != 0);
    return mute != 0;
}

int MIDASgetMute() { return kit.muted.load(); }

int MIDASsetVolume(int volume) {
    kit.volume.store(std::clamp(volume, 0, 100));
    return kit.volume.load();
}

int MIDASgetVolume() { return kit.volume.load(); }

int MIDASchangeVolume(int steps) {
    kit.muted.store(false);
    return MIDASsetVolume(kit.volume.load() + steps * MIDASvolumeStep);
}

int MIDASsongEnded() {
    if (!kit.open || !kit.out || !kit.song) return 0;
    bool ended = false;
    kit.out->locked([](void* e) { *static_cast<bool*>(e) = kit.song && kit.song->ended(); }, &ended);
    return ended ? 1 : 0;
}

// Only a mixed song moves the module on (a recording listens, so its song is mixed).
bool midas_music_progress(double& position_seconds, double& length_seconds) {
    if (!kit.song || !kit.song->mixed() || !kit.module || !kit.module->mod) return false;
    openmpt_module* mod = kit.module->mod;
    position_seconds = openmpt_module_get_position_seconds(mod);
    length_seconds = openmpt_module_get_duration_seconds(mod);
    return length_seconds > 0;
}

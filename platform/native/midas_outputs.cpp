// The native build's outputs for a window, behind the kit's front end
// (platform/sound/midas_kit.cpp):
//  - device: SDL2 audio (or a test's device), opened off the start-up path; the audio
//    callback mixes and queues each sync at its row's song frame, and keeps the heard
//    clock: the block it mixes is heard one device buffer later (the buffer the device
//    obtained is the latency it reports), so the front end fires the sync after the
//    frame whose music time holds it and the frames wait for the music;
//  - silent: --nosound in a window (and a device that cannot be had); a thread moves the
//    song on the wall clock and sleeps until the next sync is due (or, when a tap
//    listens, until more music is needed), and fires it itself.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/command/options.h"
#include "platform/sound/midas_output.h"

namespace {

midas_kit_state& kit = midas_kit();
constexpr int64_t never = midas_wall_clock::never;
// Set when the sound device failed, for the rest of the run across its restarts.
constexpr const char* no_device_variable = "QUILLON_SOUND_DEVICE_FAILED";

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

struct due_context {
    int64_t base_ns;       // when song frame base_frame is heard
    uint64_t base_frame;
};

void sink_due(const midas_event& e, void* user) {
    auto* c = static_cast<due_context*>(user);
    kit.queue.push(e.value, e.order, e.row, c->base_ns + midas_frames_to_ns(e.frame - c->base_frame));
}

// ---- silent output: the song on the wall clock, nothing played ---------------------

struct {
    std::mutex lock;   // guards kit.song against the thread
    std::thread thread;
    std::atomic<bool> running{false};
    int64_t start_ns = 0;   // music time of song frame 0
    std::vector<int16_t> scratch = std::vector<int16_t>(2 * midas_block_frames);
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
        const uint64_t target = midas_frames_in_ns(now + silent_ahead_ns - silent_out.start_ns);
        while (kit.song->position() < target) {
            const auto n = static_cast<std::size_t>(std::min<uint64_t>(target - kit.song->position(), midas_block_frames));
            midas_advance(silent_out.scratch.data(), n, sink_due, &c);
        }
        next = silent_out.start_ns + midas_frames_to_ns(kit.song->position()) - silent_ahead_ns / 2;
    } else {
        // Timed only: up to now, then asleep until the block that holds the next sync.
        const uint64_t target = midas_frames_in_ns(now - silent_out.start_ns);
        if (kit.song->position() < target)
            midas_advance(nullptr, static_cast<std::size_t>(target - kit.song->position()), sink_due, &c);
        // With no sync left, once more at the song's end, so that the end is seen.
        int64_t to_next = kit.song->frames_to_next_sync();
        if (to_next < 0 && !kit.song->ended()) to_next = kit.song->frames_to_end();
        if (to_next >= 0)
            next = silent_out.start_ns + midas_ns_for_frames(kit.song->position() + static_cast<uint64_t>(to_next) + 1);
    }
    const MIDASsyncCallback callback = kit.callback.load();
    const int64_t due = kit.queue.fire_due(now, callback);
    return callback ? std::min(next, due) : next;
}

void silent_thread() {
    while (silent_out.running.load()) {
        const int64_t next = silent_step(midas_music_now());
        if (silent_out.running.load()) midas_music_wait_until(next);
    }
}

void silent_start() {
    silent_out.start_ns = midas_music_now() - midas_frames_to_ns(kit.song ? kit.song->position() : 0);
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
    if (kit.song) silent_out.start_ns = midas_music_now() - midas_frames_to_ns(kit.song->position());
}

void silent_pause(bool) { kit.wall->wake(); }
void silent_wake() { kit.wall->wake(); }

int silent_rate() { return 48000; }

const midas_output silent_output{.name = "silent", .heard = false, .plays_on = true, .rate = silent_rate,
                                 .start = silent_start, .stop = silent_stop, .locked = silent_locked,
                                 .pause = silent_pause, .moved = silent_moved, .wake = silent_wake};

// ---- device output: an audio device (SDL's) ----------------------------------------

const midas_audio_device* audio_device = &sdl_device;

struct {
    bool init = false;   // audio_device->init succeeded; quit at close
    bool open = false;
    int frames = 0;   // frames per device buffer, as obtained
    std::thread opener;
    std::mutex handover;   // the states below, between the opener and the kit's calls
    bool opened = false, started = false, want_start = false;
    std::atomic<bool> failed{false};
    // The heard clock: the music time at which song frame 0 is heard, from the blocks
    // the device takes, and whether one has been taken yet.
    std::atomic<int64_t> origin_ns{0};
    std::atomic<bool> anchored{false};
} device_out;

void device_fill(int16_t* out, std::size_t frames) {
    // This block is heard after the one the device is playing now. The moment a device
    // takes a block wobbles (a sound server takes a few at once), so the clock follows
    // each block's word by an eighth.
    const uint64_t at = kit.song ? kit.song->position() : 0;
    const int64_t origin = midas_music_now() + midas_frames_to_ns(static_cast<uint64_t>(device_out.frames)) -
                           midas_frames_to_ns(at);
    if (!device_out.anchored.load()) {
        device_out.origin_ns.store(origin);
        device_out.anchored.store(true);
    } else {
        const int64_t was = device_out.origin_ns.load();
        device_out.origin_ns.store(was + (origin - was) / 8);
    }
    midas_advance(out, frames, midas_sink_heard, nullptr);
    // What is heard at the volume set: after the taps, so recordings keep the music as it is.
    midas_apply_volume(out, 2 * frames, midas_heard_volume());
}

bool open_device(const char* name) {
    device_out.frames = audio_device->open(name, kit.config.rate, kit.config.buffer, device_fill);
    device_out.open = device_out.frames > 0;
    return device_out.open;
}

bool init_device() {
    if (!device_out.init) device_out.init = audio_device->init();
    return device_out.init;
}

// Under device_out.handover.
void device_start_now() {
    device_out.started = true;
    device_out.anchored.store(false);
    if (!kit.paused.load()) audio_device->play(true);
}

// Opening a device can take a while (a sound server, a busy card): the start-up does not
// wait for it, the show's first frame does. The music starts when the device is there,
// or on the silent output when it cannot be had.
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
        std::fprintf(stderr, "quillon: sound output failed (%s); the show goes on without sound\n", audio_device->error());
        device_out.failed.store(true);
        if (device_out.want_start) silent_start();
    }
}

bool device_usable() { return std::getenv(no_device_variable) == nullptr; }
int device_rate() { return kit.config.rate; }

// Even the audio subsystem's start asks the sound server: that is the opener's too.
void device_open() { device_out.opener = std::thread(device_opener); }

void device_list(std::vector<std::string>& names) {
    if (init_device()) audio_device->list(names);
}

void device_start() {
    std::lock_guard<std::mutex> lock(device_out.handover);
    device_out.want_start = true;
    if (device_out.opened) device_start_now();
    else if (device_out.failed.load()) silent_start();
}

void device_stop() {
    std::lock_guard<std::mutex> lock(device_out.handover);
    device_out.want_start = false;
    if (device_out.failed.load()) {
        silent_stop();
    } else if (device_out.started) {
        audio_device->play(false);
        device_out.started = false;
    }
}

void device_locked(void (*fn)(void*), void* arg) {
    std::lock_guard<std::mutex> lock(device_out.handover);
    if (device_out.failed.load()) {
        silent_locked(fn, arg);
    } else if (device_out.opened) {
        audio_device->lock();
        fn(arg);
        audio_device->unlock();
    } else {
        fn(arg);   // not open yet: nothing renders
    }
}

void device_moved() {
    if (device_out.failed.load()) silent_moved();
}

void device_pause(bool paused) {
    std::lock_guard<std::mutex> lock(device_out.handover);
    if (device_out.started) audio_device->play(!paused);
    if (device_out.failed.load()) silent_pause(paused);
}

void device_wake() {
    if (device_out.failed.load()) silent_wake();
}

midas_heard device_heard(uint64_t& frames) {
    if (device_out.failed.load()) return midas_heard::none;   // the silent output keeps the time
    if (!device_out.anchored.load()) return midas_heard::not_yet;
    const int64_t since = midas_music_now() - device_out.origin_ns.load();
    if (since < 0) return midas_heard::not_yet;
    frames = midas_frames_in_ns(since);
    return midas_heard::heard;
}

bool device_paced() { return g_options.fps > 0; }

void device_close() {
    if (device_out.opener.joinable()) device_out.opener.join();
    // A jump or a seek starts the program again: a device that failed is not tried (nor
    // its library's complaints printed) again in this run. Set here, on the main thread,
    // where nothing else reads the environment at the same time.
    if (device_out.failed.load()) setenv(no_device_variable, "1", 1);
    device_stop();
    if (device_out.open) audio_device->close();
    device_out.open = false;
    device_out.opened = false;
    device_out.failed.store(false);
    if (device_out.init) audio_device->quit();
    device_out.init = false;
}

const midas_output device_output{.name = "device", .heard = true, .plays_on = true, .usable = device_usable,
                                 .rate = device_rate, .open = device_open,
                                 .list = device_list, .start = device_start, .stop = device_stop,
                                 .locked = device_locked, .pause = device_pause, .moved = device_moved,
                                 .wake = device_wake, .heard_frames = device_heard, .paced = device_paced,
                                 .close = device_close};

}  // namespace

const midas_output* const midas_window_outputs[] = {&device_output, &silent_output, nullptr};

void midas_use_device(const midas_audio_device* device) { audio_device = device ? device : &sdl_device; }

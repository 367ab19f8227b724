// The sound kit's calls and its three outputs, chosen once at MIDASinit:
//  - device: SDL2 audio; the audio callback renders, syncs are held back until their
//    row is heard (the device buffer ahead of the speaker) and fired by a sync thread;
//  - silent: --nosound in a window; a thread renders on the wall clock, no output;
//  - virtual: headless; after each presented frame n the music is rendered up to
//    n / frame rate and its syncs fire there, so every run cues at the same frames.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_tap.h"
#include "platform/data_file.h"
#include "platform/frame_clock.h"
#include "platform/midas.h"
#include "platform/midas_clock.h"
#include "platform/midas_config.h"
#include "platform/midas_player.h"
#include "platform/options.h"
#include "platform/output_file.h"
#include "platform/shutdown.h"
#include "platform/wav_writer.h"

namespace {

using clock_type = std::chrono::steady_clock;

int64_t wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch()).count();
}

// The music's own time on the wall clock: it stands still while the music is paused.
std::atomic<bool> clock_paused{false};
std::atomic<int64_t> clock_offset{0}, clock_frozen{0};

int64_t now_ns() { return clock_paused.load() ? clock_frozen.load() : wall_ns() - clock_offset.load(); }

enum class output { none, device, silent, virtual_clock };

struct pending_sync {
    unsigned value, order, row;
    int64_t due_ns;
};

struct kit_state {
    midas_config config;
    bool config_bad = false;
    output mode = output::none;
    int rate = 48000;
    bool sdl_audio = false;
    SDL_AudioDeviceID device = 0;
    int device_frames = 0;   // frames per device buffer, as obtained

    midas_player* player = nullptr;   // the device callback reads it under SDL's device lock
    std::mutex silent_lock;           // guards player against the silent thread
    std::atomic<MIDASsyncCallback> callback{nullptr};

    // Syncs found but not yet due: one producer (the renderer), one consumer (the firer).
    std::array<pending_sync, 512> ring{};
    std::atomic<uint64_t> head{0}, tail{0};
    std::atomic<uint64_t> drop_before{0};   // a seek: pending syncs below this are stale

    std::atomic<bool> running{false};
    std::thread worker;   // sync thread (device) or render thread (silent)

    uint64_t base_frame = 0;        // presented frames when the music started (virtual)
    uint64_t frames_out = 0;        // frames handed on since the music started
    bool listener_added = false;
    bool quit_hooked = false;
    bool open = false;

    std::atomic<bool> paused{false};
    uint64_t last_frame = 0;        // the last presented frame reported (virtual)
    uint64_t paused_at_frame = 0;   // last_frame when the music paused
    std::atomic<bool> muted{false};
    std::atomic<int> volume{100};

    wav_writer wav;
    std::vector<int16_t> scratch = std::vector<int16_t>(2 * 1024);
};

// Never destroyed: an exit may come while the audio side still runs.
kit_state& kit = *new kit_state;

void push_sync(const midas_event& e, int64_t due_ns) {
    uint64_t h = kit.head.load(std::memory_order_relaxed);
    if (h - kit.tail.load(std::memory_order_acquire) >= kit.ring.size()) return;
    kit.ring[h % kit.ring.size()] = {e.value, e.order, e.row, due_ns};
    kit.head.store(h + 1, std::memory_order_release);
}

// Fires every sync that is due. Held while no callback is installed yet, so the first
// row's syncs are not lost to the moment between play and callback installation.
void fire_due(int64_t now) {
    uint64_t t = kit.tail.load(std::memory_order_relaxed);
    const uint64_t stale = kit.drop_before.load(std::memory_order_acquire);
    if (t < stale) kit.tail.store(t = stale, std::memory_order_release);
    while (t != kit.head.load(std::memory_order_acquire)) {
        const pending_sync& s = kit.ring[t % kit.ring.size()];
        if (s.due_ns > now) break;
        MIDASsyncCallback cb = kit.callback.load();
        if (!cb) break;
        cb(s.value, s.order, s.row);
        kit.tail.store(++t, std::memory_order_release);
    }
}

void drop_pending() { kit.tail.store(kit.head.load()); }

struct due_context {
    int64_t base_ns;      // when the first frame of this block is heard
    uint64_t first_frame; // song frame at the start of the block
    int rate;
};

void sink_due(const midas_event& e, void* user) {
    auto* c = static_cast<due_context*>(user);
    const int64_t offset = static_cast<int64_t>(e.frame - c->first_frame);
    push_sync(e, c->base_ns + offset * 1000000000 / c->rate);
}

void sink_now(const midas_event& e, void*) { push_sync(e, 0); }

// Renders frames (silence when nothing plays) into out and hands them to the taps.
void render_block(int16_t* out, std::size_t frames, midas_event_sink sink, void* user) {
    if (kit.player) kit.player->render(out, frames, sink, user);
    else std::fill(out, out + 2 * frames, int16_t{0});
    audio_tap_feed(out, frames, kit.rate, 2);
    kit.frames_out += frames;
}

// What is heard at the volume set: after the taps, so recordings keep the music as it is.
void apply_volume(int16_t* samples, std::size_t count) {
    const int v = kit.muted.load() ? 0 : kit.volume.load();
    if (v >= 100) return;
    // Squared, so equal steps sound like equal steps; below 1.0 in 16 fractional bits.
    const int32_t gain = v * v * 65536 / 10000;
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((samples[i] * gain) >> 16);
}

void device_callback(void*, Uint8* stream, int len) {
    const std::size_t frames = static_cast<std::size_t>(len) / 4;
    // This block is heard after the one the device is playing now.
    due_context c{now_ns() + static_cast<int64_t>(kit.device_frames) * 1000000000 / kit.rate,
                  kit.player ? kit.player->position() : 0, kit.rate};
    auto* out = reinterpret_cast<int16_t*>(stream);
    render_block(out, frames, sink_due, &c);
    apply_volume(out, 2 * frames);
}

void sync_thread() {
    while (kit.running.load()) {
        fire_due(now_ns());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void silent_thread() {
    const int64_t start = now_ns();
    while (kit.running.load()) {
        const auto target = static_cast<uint64_t>((now_ns() - start) / 1000) * static_cast<uint64_t>(kit.rate) / 1000000;
        if (!kit.paused.load()) {
            std::lock_guard<std::mutex> lock(kit.silent_lock);
            while (kit.frames_out < target) {
                std::size_t n = std::min<uint64_t>(target - kit.frames_out, kit.scratch.size() / 2);
                render_block(kit.scratch.data(), n, sink_now, nullptr);
            }
        }
        fire_due(now_ns());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void stop_worker() {
    kit.running.store(false);
    if (kit.worker.joinable()) kit.worker.join();
}

void wav_tap(const int16_t* samples, std::size_t frames, int, int) {
    if (!kit.wav.write(samples, frames)) output_report_failure("writing the WAV file " + g_options.wav + " failed");
}

bool open_device(const char* name, SDL_AudioSpec& obtained) {
    SDL_AudioSpec want{};
    want.freq = kit.config.rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(kit.config.buffer);
    want.callback = device_callback;
    kit.device = SDL_OpenAudioDevice(name, 0, &want, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    return kit.device != 0;
}

bool init_sdl_audio() {
    if (!kit.sdl_audio) kit.sdl_audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return kit.sdl_audio;
}

void stop_playing() {
    switch (kit.mode) {
    case output::device:
        SDL_LockAudioDevice(kit.device);
        delete kit.player;
        kit.player = nullptr;
        SDL_UnlockAudioDevice(kit.device);
        stop_worker();
        break;
    case output::silent:
        stop_worker();
        delete kit.player;
        kit.player = nullptr;
        break;
    default:
        delete kit.player;
        kit.player = nullptr;
        break;
    }
    drop_pending();
}

void close_output() {
    stop_playing();
    if (kit.device) SDL_CloseAudioDevice(kit.device);
    kit.device = 0;
    if (kit.sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    kit.sdl_audio = false;
    std::string error;
    if (kit.wav.is_open() && !kit.wav.close(error)) output_report_failure("could not finish the WAV file: " + error);
    kit.mode = output::none;
    kit.open = false;
}

void on_quit() {
    if (kit.open) close_output();
}

}  // namespace

void midas_on_frame(uint64_t presented) {
    kit.last_frame = presented;
    if (kit.mode != output::virtual_clock || !kit.open || kit.paused.load() || presented < kit.base_frame) return;
    const uint64_t target = (presented - kit.base_frame) * static_cast<uint64_t>(kit.rate) /
                            static_cast<uint64_t>(frame_clock_rate());
    while (kit.frames_out < target) {
        std::size_t n = std::min<uint64_t>(target - kit.frames_out, kit.scratch.size() / 2);
        render_block(kit.scratch.data(), n, sink_now, nullptr);
        fire_due(0);
    }
}

int MIDASstartup() {
    const std::string path = midas_config_path();
    std::string why;
    kit.config = midas_config_load(path, &why);
    kit.config_bad = !why.empty();
    if (kit.config_bad) data_file_complain(path.c_str(), why);
    if (!g_options.audio_device.empty()) kit.config.device = midas_config_device_name(g_options.audio_device);
    kit.volume.store(g_options.volume);
    return 1;
}

int MIDASdetectSoundCard() {
    if (kit.config_bad) return 0;   // a set-up that cannot be read is not accepted
    if (g_options.nosound || g_options.headless) return 1;
    SDL_AudioSpec obtained;
    bool found = init_sdl_audio() &&
                 ((!kit.config.device.empty() && open_device(kit.config.device.c_str(), obtained)) ||
                  open_device(nullptr, obtained));
    if (found) {
        SDL_CloseAudioDevice(kit.device);
        kit.device = 0;
    } else {
        std::fprintf(stderr, "quillon: no sound output could be opened (%s); --nosound plays the show without it\n",
                     SDL_GetError());
    }
    return found ? 1 : 0;
}

int MIDASconfig() {
    if (!g_options.setup) return 1;
    std::vector<std::string> devices;
    if (!g_options.headless && !g_options.nosound && init_sdl_audio()) {
        const int n = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < n; ++i)
            if (const char* name = SDL_GetAudioDeviceName(i, 0)) devices.emplace_back(name);
    }
    if (!midas_config_dialogue(kit.config, devices)) return 0;
    const std::string path = midas_config_path();
    if (!midas_config_save(path, kit.config))
        std::fprintf(stderr, "quillon: could not save the sound set-up to %s\n", path.c_str());
    return 1;
}

int MIDASinit() {
    if (kit.open) return 1;
    kit.rate = 48000;
    if (g_options.headless) {
        kit.mode = output::virtual_clock;
    } else if (g_options.nosound) {
        kit.mode = output::silent;
    } else {
        SDL_AudioSpec obtained{};
        bool named = false;
        if (init_sdl_audio() && !kit.config.device.empty()) {
            named = open_device(kit.config.device.c_str(), obtained);
            if (!named && !g_options.audio_device.empty())
                std::fprintf(stderr,
                             "quillon: --audio-device: no output named \"%s\" could be opened (quillon --setup "
                             "lists them); the system default plays\n",
                             kit.config.device.c_str());
        }
        if (kit.sdl_audio && (named || open_device(nullptr, obtained))) {
            kit.mode = output::device;
            kit.rate = obtained.freq;
            kit.device_frames = obtained.samples;
        } else {
            std::fprintf(stderr, "quillon: sound output failed (%s); the show goes on without sound\n", SDL_GetError());
            kit.mode = output::silent;
        }
    }
    if (!g_options.wav.empty() && !kit.wav.is_open()) {
        std::string error;
        if (!kit.wav.open(g_options.wav, kit.rate, 2, error)) {
            std::fprintf(stderr, "quillon: --wav: %s\n", error.c_str());
            platform_quit(1);
        } else {
            static bool tapped = false;
            if (!tapped) audio_tap_add(wav_tap);
            tapped = true;
        }
    }
    kit.open = true;
    if (!kit.quit_hooked) platform_on_quit(on_quit);
    kit.quit_hooked = true;
    return 1;
}

MIDASmodule MIDASloadModule(const char* fileName) {
    if (!fileName) return nullptr;
    // Far above any real module (ours is 2 MB): a runaway file is refused, not read.
    constexpr int64_t max_module_bytes = 256 << 20;
    std::vector<unsigned char> data;
    std::string why;
    if (!data_file_read(fileName, max_module_bytes, data, why)) {
        data_file_complain(fileName, why);
        return nullptr;
    }
    MIDASmodule m = midas_module_load(data.data(), data.size());
    if (!m) data_file_complain(fileName, "is not a module that can be played");
    return m;
}

MIDASmodulePlayHandle MIDASplayModule(MIDASmodule module, int loopSong) {
    if (!module || !kit.open) return 0;
    stop_playing();
    auto* player = new midas_player(module, kit.rate, loopSong != 0);
    kit.frames_out = 0;
    switch (kit.mode) {
    case output::device:
        SDL_LockAudioDevice(kit.device);
        kit.player = player;
        SDL_UnlockAudioDevice(kit.device);
        kit.running.store(true);
        kit.worker = std::thread(sync_thread);
        if (!kit.paused.load()) SDL_PauseAudioDevice(kit.device, 0);
        break;
    case output::silent:
        kit.player = player;
        kit.running.store(true);
        kit.worker = std::thread(silent_thread);
        break;
    default:
        kit.player = player;
        kit.base_frame = frame_clock_presented();
        if (!kit.listener_added) frame_clock_add_listener(midas_on_frame);
        kit.listener_added = true;
        break;
    }
    return 1;
}

int MIDASseekSync(MIDASmodulePlayHandle, unsigned syncInfo, int count) {
    if (!kit.player) return 0;
    int order = 0, row = 0, on_row = 0;
    if (!midas_find_sync(kit.player->module(), syncInfo, count, order, row, on_row)) return 0;
    // The renderer's lock for each output; the firer (its own consumer) skips what is stale.
    auto seek = [&] {
        kit.player->seek(order, row, syncInfo, on_row);
        kit.drop_before.store(kit.head.load());
    };
    switch (kit.mode) {
    case output::device:
        SDL_LockAudioDevice(kit.device);
        seek();
        SDL_UnlockAudioDevice(kit.device);
        break;
    case output::silent: {
        std::lock_guard<std::mutex> lock(kit.silent_lock);
        seek();
        break;
    }
    default:
        seek();
        break;
    }
    return 1;
}

int MIDASsetMusicSyncCallback(MIDASmodulePlayHandle, MIDASsyncCallback callback) {
    kit.callback.store(callback);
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
        clock_frozen.store(wall_ns() - clock_offset.load());
        clock_paused.store(true);
        kit.paused_at_frame = kit.last_frame;
        if (kit.mode == output::device) SDL_PauseAudioDevice(kit.device, 1);
    } else {
        clock_offset.store(wall_ns() - clock_frozen.load());
        clock_paused.store(false);
        // Frames presented while paused (a redraw) are no music time.
        kit.base_frame += kit.last_frame - kit.paused_at_frame;
        if (kit.mode == output::device && kit.player) SDL_PauseAudioDevice(kit.device, 0);
    }
    kit.paused.store(p);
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

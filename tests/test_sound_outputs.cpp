// The sound kit's outputs on their own: the sync queue; the frame output, mixed or only
// timed, cueing at the same frames; the silent output asleep until the next sync on a
// clock of the test's own; the device output, on a device and a clock of the test's
// own, holding the frames to the music as heard and cueing at the frames of a headless
// run; the volume of what is heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/command/options.h"
#include "platform/sound/midas.h"
#include "platform/sound/midas_clock.h"
#include "platform/sound/midas_config.h"
#include "platform/sound/midas_player.h"
#include "platform/sound/midas_song.h"
#include "platform/sound/midas_sync_queue.h"
#include "temp_dir.h"
#include "xm_fixture.h"

namespace {

using call = std::tuple<unsigned, unsigned, unsigned>;   // value, order, row

std::mutex calls_lock;
std::condition_variable calls_cv;
std::vector<call> calls;
void record(unsigned value, unsigned order, unsigned row) {
    std::lock_guard<std::mutex> lock(calls_lock);
    calls.emplace_back(value, order, row);
    calls_cv.notify_all();
}

void clear_calls() {
    std::lock_guard<std::mutex> lock(calls_lock);
    calls.clear();
}

bool wait_for_calls(std::size_t n) {
    std::unique_lock<std::mutex> lock(calls_lock);
    return calls_cv.wait_for(lock, std::chrono::seconds(20), [&] { return calls.size() >= n; });
}

TEST(SoundQueue, FiresWhatIsDueInOrderAndHoldsTheRest) {
    midas_sync_queue q;
    clear_calls();
    ASSERT_TRUE(q.push(0x99, 0, 4, 100));
    ASSERT_TRUE(q.push(0x01, 0, 8, 200));
    ASSERT_TRUE(q.push(0x99, 0, 12, 200));
    EXPECT_EQ(q.fire_due(99, record), 100);   // nothing due yet
    EXPECT_EQ(q.fire_due(150, nullptr), 100);  // due, but held without a callback
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(q.fire_due(150, record), 200);
    EXPECT_EQ(q.fire_due(200, record), midas_sync_queue::never);
    EXPECT_EQ(calls, (std::vector<call>{{0x99, 0, 4}, {0x01, 0, 8}, {0x99, 0, 12}}));

    // A seek: what was queued before is dropped, what comes after fires.
    clear_calls();
    q.push(0x99, 1, 0, 10);
    q.drop_queued();
    q.push(0x42, 2, 5, 20);
    EXPECT_EQ(q.fire_due(30, record), midas_sync_queue::never);
    EXPECT_EQ(calls, (std::vector<call>{{0x42, 2, 5}}));

    // Full: the rest is refused, never written over what waits.
    for (std::size_t i = 0; i < midas_sync_queue::capacity; ++i) ASSERT_TRUE(q.push(1, 0, 0, 1000));
    EXPECT_FALSE(q.push(2, 0, 0, 0));
    q.clear();
    EXPECT_EQ(q.fire_due(midas_sync_queue::never - 1, record), midas_sync_queue::never);
}

std::string write_module(const temp_dir& dir, const xm_song& song) {
    const std::string path = dir.at("song.xm");
    auto bytes = xm_write(song);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The kit from start-up to play, with the options of a test; close() ends it.
struct kit_run {
    MIDASmodule module = nullptr;
    explicit kit_run(const std::string& path) {
        MIDASstartup();
        MIDASinit();
        module = MIDASloadModule(path.c_str());
        EXPECT_NE(module, nullptr);
        MIDASplayModule(module, 0);
        MIDASsetMusicSyncCallback(1, record);
    }
    void close() {
        MIDASstopModule(1);
        MIDASfreeModule(module);
        MIDASclose();
    }
};

// The frame after which each sync arrives, headless at fps, with or without mixing.
std::vector<std::pair<uint64_t, call>> frame_cues(const std::string& path, int fps, bool mixed, int seek_cue) {
    g_options = options{};
    g_options.headless = true;
    g_options.fps = fps;
    const temp_dir dir("quillon-sound-outputs");
    if (mixed) g_options.wav = dir.at("heard.wav");   // someone listens: the song is mixed
    clear_calls();
    kit_run run(path);
    if (seek_cue > 0) {
        EXPECT_NE(MIDASseekSync(1, 0x99, seek_cue), 0);
    }
    std::vector<std::pair<uint64_t, call>> cues;
    for (uint64_t n = 1; n <= 2 * static_cast<uint64_t>(fps) + 10; ++n) {   // the song lasts 1.92 s
        const std::size_t before = calls.size();
        midas_on_frame(n);
        for (std::size_t i = before; i < calls.size(); ++i) cues.emplace_back(n, calls[i]);
    }
    run.close();
    g_options = options{};
    return cues;
}

TEST(SoundFrameOutput, TimedCuesLandOnTheFramesMixingGives) {
    const temp_dir dir("quillon-sound-outputs");
    const std::string path = write_module(dir, cue_song());
    using cue = std::pair<uint64_t, call>;
    EXPECT_EQ(frame_cues(path, 70, false, 0),
              (std::vector<cue>{{34, {0x99, 0, 4}}, {68, {0x01, 0, 8}}, {101, {0x99, 0, 12}}, {101, {0x99, 0, 12}}}));
    for (int fps : {70, 60, 997})
        for (int seek : {0, 1, 2}) {   // cue 2 is the first of two on its row
            SCOPED_TRACE(testing::Message() << fps << " fps, seek to cue " << seek);
            const auto timed = frame_cues(path, fps, false, seek);
            EXPECT_FALSE(timed.empty());
            EXPECT_EQ(timed, frame_cues(path, fps, true, seek));
        }
}

// A clock that moves only when the test says, and shows when the kit sleeps on it.
struct fake_clock {
    std::mutex m;
    std::condition_variable cv;
    int64_t now = 0;
    int64_t sleeping_until = -1;   // -1: not asleep
    bool woken = false;
    int waits = 0;
} fake;

int64_t fake_now() {
    std::lock_guard<std::mutex> lock(fake.m);
    return fake.now;
}

void fake_wait_until(int64_t t) {
    std::unique_lock<std::mutex> lock(fake.m);
    ++fake.waits;
    fake.sleeping_until = t;
    fake.cv.notify_all();
    fake.cv.wait(lock, [&] { return fake.woken || fake.now >= t; });
    fake.woken = false;
    fake.sleeping_until = -1;
    fake.cv.notify_all();
}

void fake_wake() {
    std::lock_guard<std::mutex> lock(fake.m);
    fake.woken = true;
    fake.cv.notify_all();
}

const midas_wall_clock fake_wall{fake_now, fake_wait_until, fake_wake};

// Waits until the kit sleeps with a moment still to come; returns that moment.
int64_t next_sleep() {
    std::unique_lock<std::mutex> lock(fake.m);
    const bool asleep = fake.cv.wait_for(lock, std::chrono::seconds(20), [] {
        return fake.sleeping_until >= 0 && fake.now < fake.sleeping_until && !fake.woken;
    });
    EXPECT_TRUE(asleep);
    return asleep ? fake.sleeping_until : -1;
}

void set_time(int64_t t) {
    std::lock_guard<std::mutex> lock(fake.m);
    fake.now = t;
    fake.cv.notify_all();
}

void reset_fake() {
    std::lock_guard<std::mutex> lock(fake.m);
    fake.now = 1000;   // not zero: the music clock starts wherever the wall clock is
    fake.sleeping_until = -1;
    fake.woken = false;
    fake.waits = 0;
}

// The first nanosecond at which frame f (48 kHz) has passed.
int64_t after_frame(int64_t f) { return (f * 1000000000 + 47999) / 48000; }

TEST(SoundSilentOutput, SleepsUntilTheNextSyncIsDue) {
    const temp_dir dir("quillon-sound-outputs");
    const std::string path = write_module(dir, cue_song());
    g_options = options{};
    g_options.nosound = true;
    reset_fake();
    midas_use_clock(&fake_wall);
    clear_calls();
    kit_run run(path);
    // Each sleep lasts exactly until the block that holds the next sync's row start.
    const int64_t start = 1000;
    EXPECT_EQ(next_sleep(), start + after_frame(4 * 5760 + 1));
    set_time(start + after_frame(4 * 5760 + 1) - 1);   // a nanosecond early: asleep again, nothing fired
    EXPECT_EQ(next_sleep(), start + after_frame(4 * 5760 + 1));
    EXPECT_TRUE(calls.empty());
    set_time(start + after_frame(4 * 5760 + 1));
    ASSERT_TRUE(wait_for_calls(1));
    EXPECT_EQ(next_sleep(), start + after_frame(8 * 5760 + 1));

    // Paused for 5 s of wall time: the next sync comes 5 s later.
    MIDASpauseMusic(1);
    EXPECT_EQ(next_sleep(), midas_wall_clock::never);
    set_time(start + 5000000000);
    MIDASpauseMusic(0);
    auto resumed = [&](int64_t f) { return start + 5000000000 + after_frame(f) - after_frame(4 * 5760 + 1); };
    EXPECT_EQ(next_sleep(), resumed(8 * 5760 + 1));
    set_time(resumed(8 * 5760 + 1));
    ASSERT_TRUE(wait_for_calls(2));
    EXPECT_EQ(next_sleep(), resumed(12 * 5760 + 1));
    set_time(resumed(12 * 5760 + 1));
    ASSERT_TRUE(wait_for_calls(4));
    // No sync left: once more at the song's end (16 rows), so the end is seen, then for good.
    EXPECT_EQ(next_sleep(), resumed(16 * 5760 + 1));
    EXPECT_EQ(MIDASsongEnded(), 0);
    set_time(resumed(16 * 5760 + 1));
    EXPECT_EQ(next_sleep(), midas_wall_clock::never);
    EXPECT_EQ(MIDASsongEnded(), 1);
    EXPECT_EQ(calls, (std::vector<call>{{0x99, 0, 4}, {0x01, 0, 8}, {0x99, 0, 12}, {0x99, 0, 12}}));
    EXPECT_LE(fake.waits, 14);
    run.close();
    midas_use_clock(nullptr);
    g_options = options{};
}

TEST(SoundSilentOutput, ListenedToItMixesAheadInBlocks) {
    // With --wav the song is mixed: ahead of the clock, in blocks a tap takes at once,
    // so it wakes some twenty times a second of music, not a thousand.
    const temp_dir dir("quillon-sound-outputs");
    const std::string path = write_module(dir, cue_song());
    g_options = options{};
    g_options.nosound = true;
    g_options.wav = dir.at("heard.wav");
    reset_fake();
    midas_use_clock(&fake_wall);
    clear_calls();
    kit_run run(path);
    int64_t t = 1000;
    while (t < 1000 + 3000000000) {
        t = next_sleep();
        ASSERT_GT(t, 0);
        set_time(t);
    }
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_LE(fake.waits, 3 * 45);
    run.close();
    midas_use_clock(nullptr);
    g_options = options{};
}

// A seek forward in a window: the output stops, and the frames up to the target cue as
// a headless run's do, whether the output heard its syncs later than a headless run
// (none heard: the one due is fired at the seek) or earlier (two heard, one of them
// ahead: not fired again). After the target the output plays on from there.
TEST(SoundSilentOutput, ASeekForwardCuesOnTheHeadlessFrames) {
    const temp_dir dir("quillon-sound-outputs");
    const std::string path = write_module(dir, cue_song());
    const struct {
        int64_t heard_up_to;   // song frames the output has heard by the seek
        std::size_t heard;     // syncs it fired by then
        std::vector<std::pair<uint64_t, call>> want;   // the frame after which each sync fires (0: before the seek)
    } cases[] = {
        {0, 0, {{50, {0x99, 0, 4}}, {68, {0x01, 0, 8}}, {101, {0x99, 0, 12}}, {101, {0x99, 0, 12}}}},
        {8 * 5760 + 1, 2, {{0, {0x99, 0, 4}}, {0, {0x01, 0, 8}}, {101, {0x99, 0, 12}}, {101, {0x99, 0, 12}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        g_options = options{};
        g_options.nosound = true;
        g_options.fps = 70;
        reset_fake();
        midas_use_clock(&fake_wall);
        clear_calls();
        kit_run run(path);
        if (c.heard_up_to > 0) set_time(1000 + after_frame(c.heard_up_to));
        ASSERT_TRUE(wait_for_calls(c.heard));
        std::vector<std::pair<uint64_t, call>> got;
        auto take = [&](uint64_t frame) {
            std::lock_guard<std::mutex> lock(calls_lock);
            while (got.size() < calls.size()) got.emplace_back(frame, calls[got.size()]);
        };
        take(0);
        // Frame 51 is on screen (50 counted) when the key asks for frame 121.
        for (uint64_t n = 1; n <= 50; ++n) midas_on_frame(n);
        ASSERT_TRUE(midas_catch_up(50, 120));
        take(50);
        for (uint64_t n = 51; n <= 120; ++n) {
            midas_on_frame(n);
            take(n);
        }
        EXPECT_EQ(got, c.want);
        // Playing on from frame 120's moment: the song's end (16 rows) comes when the
        // clock reaches it from there (to the nanosecond the rounding to frames leaves).
        const int64_t end = fake_now() + after_frame(16 * 5760 + 1) - after_frame(120 * 48000 / 70);
        EXPECT_LE(std::llabs(next_sleep() - end), 1);
        run.close();
        midas_use_clock(nullptr);
        g_options = options{};
    }
}

// An audio device that plays only when the test says: each call of mix() is the device
// taking one buffer, under its lock as a real device's thread would.
struct fake_device {
    std::mutex lock;   // held while fill runs
    std::mutex m;
    std::condition_variable cv;
    midas_audio_device::fill_fn fill = nullptr;
    bool playing = false;
    std::vector<int16_t> buffer;
} device;

int device_frames = 1024;   // frames per buffer the device obtains

bool device_init() { return true; }
void device_quit() {}
void device_list(std::vector<std::string>& names) { names.emplace_back("test device"); }
int device_open(const char*, int rate, int, midas_audio_device::fill_fn fill) {
    EXPECT_EQ(rate, 48000);
    std::lock_guard<std::mutex> guard(device.m);
    device.fill = fill;
    device.buffer.assign(2 * device_frames, 0);
    return device_frames;
}
void device_play(bool playing) {
    std::lock_guard<std::mutex> guard(device.m);
    device.playing = playing;
    device.cv.notify_all();
}
void device_lock() { device.lock.lock(); }
void device_unlock() { device.lock.unlock(); }
void device_close() {
    std::lock_guard<std::mutex> guard(device.m);
    device.fill = nullptr;
    device.playing = false;
}
const char* device_error() { return "no error"; }

const midas_audio_device test_device{device_init, device_quit,   device_list,  device_open, device_play,
                                     device_lock, device_unlock, device_close, device_error};

bool wait_until_playing() {
    std::unique_lock<std::mutex> guard(device.m);
    return device.cv.wait_for(guard, std::chrono::seconds(20), [] { return device.playing; });
}

void mix() {
    std::lock_guard<std::mutex> hold(device.lock);
    device.fill(device.buffer.data(), device_frames);
}

// A window on the test's device and clock, simulated in one thread: the device takes a
// buffer each time one buffer's length has passed, and a frame is presented whenever
// the kit says its turn has come (a stall of stall_ns after frame stall_after). The
// presented frame after which each sync fired, and when the first frame came.
struct window_run {
    std::vector<std::pair<uint64_t, call>> cues;
    int64_t first_frame_at = -1;
};

window_run play_in_window(const std::string& path, int buffer, uint64_t stall_after, int64_t stall_ns) {
    g_options = options{};
    reset_fake();
    midas_use_clock(&fake_wall);
    midas_use_device(&test_device);
    device_frames = buffer;
    clear_calls();
    window_run r;
    kit_run run(path);
    EXPECT_TRUE(wait_until_playing());
    const int64_t start = 1000;
    int64_t now = start, held_until = 0;
    uint64_t presented = 0, blocks = 0;
    for (int steps = 0; presented < 150 && steps < 100000; ++steps) {
        const int64_t next_block = start + static_cast<int64_t>(blocks * static_cast<uint64_t>(buffer) * 1000000000 / 48000);
        if (next_block <= now) {
            mix();
            ++blocks;
            continue;
        }
        int64_t wait = 0;
        if (now < held_until) {   // computing a slow frame: the device plays on meanwhile
            set_time(now = std::min(next_block, held_until));
            continue;
        }
        if (!midas_frame_turn(presented + 1, wait)) {
            ADD_FAILURE() << "no turn for frame " << presented + 1;
            break;
        }
        if (wait > 0) {
            set_time(now = std::min(next_block, now + wait));
            continue;
        }
        if (++presented == 1) r.first_frame_at = now;
        const std::size_t before = calls.size();
        midas_on_frame(presented);
        for (std::size_t i = before; i < calls.size(); ++i) r.cues.emplace_back(presented, calls[i]);
        if (presented == stall_after) held_until = now + stall_ns;
    }
    run.close();
    midas_use_device(nullptr);
    midas_use_clock(nullptr);
    g_options = options{};
    return r;
}

TEST(SoundDeviceOutput, CuesComeAfterTheFramesOfAHeadlessRun) {
    // Whatever the device's buffer (its latency), the first frame waits for the first
    // sample to be heard, one buffer after the device took it (and a device that takes
    // less than a frame's music at once for the frame's music to be mixed), and every
    // sync fires after the frame a headless run fires it after.
    const temp_dir dir("quillon-sound-outputs");
    const std::string path = write_module(dir, cue_song());
    using cue = std::pair<uint64_t, call>;
    const std::vector<cue> headless{{34, {0x99, 0, 4}}, {68, {0x01, 0, 8}}, {101, {0x99, 0, 12}}, {101, {0x99, 0, 12}}};
    const struct {
        int buffer;
        int64_t first_frame_at;
    } cases[] = {
        {256, 1000 + 2 * 256 * int64_t{1000000000} / 48000},   // three buffers hold the first frame's 685
        {1024, 1000 + 1024 * int64_t{1000000000} / 48000},
        {4096, 1000 + 4096 * int64_t{1000000000} / 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buffer << " frames a buffer");
        const window_run r = play_in_window(path, c.buffer, 0, 0);
        EXPECT_EQ(r.cues, headless);
        EXPECT_EQ(r.first_frame_at, c.first_frame_at);
    }
    // A stall of 200 ms after frame 10 (14 frames' time) costs the frames, not the
    // music: the picture drops behind and the cues come as many frames sooner.
    const window_run stalled = play_in_window(path, 1024, 10, 200000000);
    ASSERT_EQ(stalled.cues.size(), headless.size());
    for (std::size_t i = 0; i < headless.size(); ++i) {
        EXPECT_EQ(stalled.cues[i].second, headless[i].second);
        EXPECT_GE(headless[i].first - stalled.cues[i].first, 12u) << i;
        EXPECT_LE(headless[i].first - stalled.cues[i].first, 14u) << i;
    }
}

TEST(SoundVolume, FullVolumeIsExactAndStepsScaleBySquares) {
    const std::vector<int16_t> in{32767, -32768, 1000, -1, 0, 12345};
    struct {
        int volume;
        std::vector<int16_t> out;
    } cases[] = {
        {100, in},
        {50, {8191, -8192, 250, -1, 0, 3086}},   // a quarter, rounded toward minus infinity
        {10, {327, -328, 9, -1, 0, 123}},
        {0, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> s = in;
        midas_apply_volume(s.data(), s.size(), c.volume);
        EXPECT_EQ(s, c.out) << c.volume;
    }
}

}  // namespace

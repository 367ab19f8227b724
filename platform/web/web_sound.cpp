// The browser build's output for the page, behind the kit's front end
// (platform/sound/midas_kit.cpp), which it shares with the native build, song, sync queue,
// pause, mute and volume included: after each presented frame the music is mixed ahead
// of what has been heard into the page's audio queue (an AudioWorklet), and the heard
// clock is the count of samples the page reports as played (or its wall clock with
// ?nosound). Headless runs (the program under node, ?headless) take the front end's
// frame output, exactly as in the native build, so both builds cue at the same frames
// and write the same WAV.
#include <algorithm>
#include <cstdint>

#include "platform/display/frame_clock.h"
#include "platform/sound/midas_output.h"
#include "platform/web/web_page.h"

namespace {

midas_kit_state& kit = midas_kit();

// The page mixes this far ahead of what has been heard. The music is mixed on the
// page's one thread, between frames, so the queue must ride over the longest pause
// between two frames (an effect's set-up before its first frame takes hundreds of ms).
constexpr int ahead_ms = 1000;

std::vector<int16_t> scratch(2 * midas_block_frames);
uint64_t clock_base = 0;   // the page's clock (frames played) when the music started
uint64_t start_at = 0;     // the song's position then (a start further in than its start)

int page_rate() { return web_page_audio_rate(); }

void page_start() {
    web_page_audio_start();
    clock_base = static_cast<uint64_t>(web_page_audio_clock());
    start_at = kit.song ? kit.song->position() : 0;
}

void page_stop() { web_page_audio_stop(); }
void page_pause(bool paused) { web_page_audio_pause(paused); }
void page_volume() { web_page_audio_volume(midas_heard_volume()); }

midas_heard page_heard(uint64_t& frames) {
    const double played = web_page_audio_clock();
    frames = start_at + (played > static_cast<double>(clock_base) ? static_cast<uint64_t>(played) - clock_base : 0);
    return midas_heard::heard;
}

// Mixes ahead of the clock; the syncs found wait in the queue for their frame.
void page_frame(uint64_t) {
    uint64_t heard = 0;
    page_heard(heard);
    const uint64_t target = heard + static_cast<uint64_t>(kit.rate) * ahead_ms / 1000;
    while (kit.song->position() < target) {
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(target - kit.song->position(), midas_block_frames));
        midas_advance(scratch.data(), n, midas_sink_heard, nullptr);
        web_page_audio(scratch.data(), n);
    }
}

// The page paces every frame by its clock (platform/web/web_screen.cpp).
bool page_paced() { return true; }

void page_fired(unsigned value, uint64_t frame) {
    web_page_cue(value, frame_clock_presented(), static_cast<double>(frame));
}

const midas_output page_output{.name = "page", .heard = true, .rate = page_rate, .start = page_start,
                               .stop = page_stop, .locked = midas_run_now, .pause = page_pause,
                               .volume = page_volume, .frame = page_frame, .heard_frames = page_heard,
                               .paced = page_paced, .fired = page_fired};

}  // namespace

// With ?nosound the page plays nothing and its clock is the wall clock: the same output.
const midas_output* const midas_window_outputs[] = {&page_output, nullptr};

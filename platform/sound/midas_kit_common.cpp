/*
 * Turns presented frames into music time, records the music to a WAV file and counts a module's
 * syncs of one value. The follower keeps a base count that start() sets and each pause moves up,
 * so due() needs only one difference. One writer serves the recording: midas_wav_start() opens it,
 * the audio tap fills it and midas_wav_finish() closes it.
 */
#include "platform/sound/midas_kit_common.h"

#include <cstdio>
#include <string>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/frame_clock.h"
#include "platform/files/output_file.h"
#include "platform/sound/audio_tap.h"
#include "platform/sound/midas.h"
#include "platform/sound/midas_clock.h"
#include "platform/sound/midas_player.h"
#include "platform/sound/wav_writer.h"

void midas_frame_follow::start() {
    base_ = last_ = frame_clock_presented();
    if (!listening_) frame_clock_add_listener(midas_on_frame);
    listening_ = true;
}

void midas_frame_follow::pause(bool paused) {
    // Going on moves the base up by the frames shown meanwhile: paused at 100 and resumed at 130,
    // it rises by 30.
    if (paused) paused_at_ = last_;
    else base_ += last_ - paused_at_;
}

bool midas_frame_follow::due(uint64_t presented, int rate, uint64_t& frames) const {
    if (presented < base_) return false;
    // Worked out from the whole count, so rounding down never adds up: 7 frames at rate 48000 and
    // 70 frames a second give 4800.
    frames = (presented - base_) * static_cast<uint64_t>(rate) / static_cast<uint64_t>(frame_clock_rate());
    return true;
}

namespace {

// Never destroyed: an exit may come while the audio side still writes.
wav_writer& wav = *new wav_writer;

void wav_tap(const int16_t* samples, std::size_t frames, int, int) {
    if (!wav.write(samples, frames)) output_report_failure("writing the WAV file " + g_options.wav + " failed: " + wav.cause());
}

}  // namespace

void midas_wav_start(int rate) {
    if (g_options.wav.empty() || wav.is_open()) return;
    std::string error;
    if (!wav.open(g_options.wav, rate, 2, error)) {
        std::fprintf(stderr, "quillon: --wav: %s\n", error.c_str());
        platform_quit(1);
        return;
    }
    static bool tapped = false;
    // The tap stays registered after a recording ends; added twice, it would write every block
    // twice.
    if (!tapped) audio_tap_add(wav_tap);
    tapped = true;
}

void midas_wav_finish() {
    std::string error;
    if (wav.is_open() && !wav.close(error)) output_report_failure("could not finish the WAV file: " + error);
}

int MIDAScountSyncs(MIDASmodule module, unsigned syncInfo, int most) {
    int n = 0, order = 0, row = 0, on_row = 0;
    while (module && n < most && midas_find_sync(module, syncInfo, n + 1, order, row, on_row)) ++n;
    return n;
}

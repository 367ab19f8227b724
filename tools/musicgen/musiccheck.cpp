// Checks the show's music: prints the cue table (seconds, and the frame at which each
// cue is seen at 60 and 70 fps), the length of every part of the show at both rates,
// and the rendered sound's levels per section; exits 1 when a rule is broken.
//   musiccheck quillon.xm
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/musicgen/click_scan.h"
#include "tools/musicgen/cue_scan.h"
#include "tools/musicgen/show_timeline.h"

namespace {

// Both the render rate and the divisor that turns frame indices into seconds, so the levels,
// silence windows and click times below all depend on it.
constexpr int rate = 48000;

// The floor of 1e-12 turns digital silence into -240 dB instead of minus infinity, so comparisons
// and printed columns stay finite.
double db(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

}  // namespace

// Broken rules are counted rather than returned on at once, so one run reports them all. A wrong
// argument count exits with 2, a module that won't load with 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: musiccheck MODULE.xm\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    openmpt_module* mod = openmpt_module_create_from_memory2(data.data(), data.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        std::fprintf(stderr, "musiccheck: cannot load %s\n", argv[1]);
        return 1;
    }
    // Reading must return zero frames at the song's end, because the render loop below has no
    // other exit.
    openmpt_module_ctl_set_text(mod, "play.at_end", "stop");
    openmpt_module_ctl_set_integer(mod, "dither", 0);
    int failures = 0;

    std::vector<double> cues;
    std::printf("cue  order row   seconds  frame@60  frame@70\n");
    for (const cue_scan::Sync& s : cue_scan::syncs(mod)) {
        // Other sync values may be present in the module; only W99 advances the show's cue
        // counter.
        if (s.value != 0x99) continue;
        cues.push_back(s.seconds);
        // Frames round up to the first one that sees the cue: 1.92 s is 115.2 frames at 60 fps, so
        // frame 116, and 134.4 at 70 fps, so frame 135.
        std::printf("%3zu  %5d %3d  %8.2f  %8ld  %8ld\n", cues.size(), s.order, s.row, s.seconds,
                    show_timeline::cue_frame(s.seconds, 60), show_timeline::cue_frame(s.seconds, 70));
    }
    const double song = openmpt_module_get_duration_seconds(mod);
    std::printf("song length %.2f s\n\n", song);

    // The last phase runs while the counter is <= 11, so it needs a twelfth cue to end. With any
    // other count the table is skipped and violations() reports the mismatch.
    if (cues.size() == 12) {
        const show_timeline::Result r60 = show_timeline::simulate(cues, 60), r70 = show_timeline::simulate(cues, 70);
        std::printf("%-24s %9s %9s\n", "part of the show", "s @60", "s @70");
        // Fixed parts are counted in frames, so their seconds change with the rate: 255 frames
        // last 4.25 s at 60 fps but 3.64 s at 70.
        for (size_t i = 0; i < show_timeline::steps().size(); ++i)
            std::printf("%-24s %9.2f %9.2f%s\n", show_timeline::steps()[i].name, double(r60.step_frames[i]) / 60,
                        double(r70.step_frames[i]) / 70, show_timeline::steps()[i].frames < 0 ? "" : "  (fixed)");
        for (int e = 1; e <= 9; ++e)
            std::printf("effect %d total            %9.2f %9.2f\n", e, r60.effect_seconds[e], r70.effect_seconds[e]);
    }
    for (const std::string& v : show_timeline::violations(cues, song)) {
        std::printf("FAIL: %s\n", v.c_str());
        ++failures;
    }

    // Levels: the whole song and every stretch between cues.
    std::vector<float> pcm;
    std::vector<float> chunk(2 * 4800);
    for (;;) {
        const size_t frames = openmpt_module_read_interleaved_float_stereo(mod, rate, 4800, chunk.data());
        if (frames == 0) break;
        // The last read may be short, leaving samples of the previous chunk behind it; only the
        // frames just returned are copied.
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + ptrdiff_t(2 * frames));
    }
    openmpt_module_destroy(mod);
    const size_t frames = pcm.size() / 2;
    double peak = 0, sum = 0, dc[2] = {0, 0};
    for (size_t i = 0; i < pcm.size(); ++i) {
        peak = std::max(peak, double(std::abs(pcm[i])));
        sum += double(pcm[i]) * pcm[i];
        // Samples are interleaved, so even indices sum the left channel and odd ones the right;
        // each sum is later divided by frames, not by samples.
        dc[i % 2] += pcm[i];
    }
    const double rms = std::sqrt(sum / double(pcm.size()));
    std::printf("\nrendered %.2f s: peak %.2f dBFS, RMS %.2f dBFS, DC %.5f / %.5f\n", double(frames) / rate, db(peak),
                db(rms), dc[0] / double(frames), dc[1] / double(frames));
    // -0.5 dBFS is about 0.944 of full scale.
    if (db(peak) >= -0.5) { std::printf("FAIL: peak not below -0.5 dBFS\n"); ++failures; }
    if (db(rms) < -20 || db(rms) > -12) { std::printf("FAIL: RMS outside -20..-12 dBFS\n"); ++failures; }
    if (std::abs(dc[0]) / double(frames) > 0.002 || std::abs(dc[1]) / double(frames) > 0.002) {
        std::printf("FAIL: DC offset\n");
        ++failures;
    }

    // Silence: 10 ms windows quieter than -60 dBFS, longest run before the last cue.
    const size_t window = rate / 100;
    // Quiet after the last cue is not counted; without cues the whole render is scanned.
    const size_t end = cues.empty() ? frames : std::min(frames, size_t(cues.back() * rate));
    size_t run = 0, longest = 0;
    for (size_t w = 0; w + window <= end; w += window) {
        double e = 0;
        for (size_t i = 2 * w; i < 2 * (w + window); ++i) e += double(pcm[i]) * pcm[i];
        // One window is 480 frames, or 960 floats over both channels. Any window at or above -60
        // dBFS (an RMS of 0.001) resets the run.
        run = db(std::sqrt(e / double(2 * window))) < -60 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    std::printf("longest silence before the last cue: %.2f s\n", double(longest) / 100);
    // The run counts 10 ms windows, so 200 is exactly 2 s and still passes.
    if (longest > 200) { std::printf("FAIL: silence longer than 2 s\n"); ++failures; }

    // Channels are scanned separately, so a step present in both is listed twice at the same time.
    const std::vector<double> clicks = click_scan::clicks(pcm, rate);
    std::printf("clicks: %zu", clicks.size());
    for (size_t i = 0; i < clicks.size() && i < 12; ++i) std::printf("%s%.2f s", i ? ", " : " at ", clicks[i]);
    std::printf("%s\n", clicks.size() > 12 ? ", ..." : "");
    if (!clicks.empty()) { std::printf("FAIL: clicks\n"); ++failures; }

    std::printf("\nsection   from      to   RMS dBFS  peak dBFS\n");
    // Twelve cues give thirteen sections: section 0 precedes the first cue, and section s starts
    // at cue s of the table above.
    std::vector<double> bounds = {0.0};
    bounds.insert(bounds.end(), cues.begin(), cues.end());
    bounds.push_back(double(frames) / rate);
    for (size_t s = 0; s + 1 < bounds.size(); ++s) {
        const size_t a = size_t(bounds[s] * rate), b = std::min(frames, size_t(bounds[s + 1] * rate));
        // Skips empty sections, such as one between two cues at the same time, which would divide
        // by zero below.
        if (b <= a) continue;
        double e = 0, p = 0;
        for (size_t i = 2 * a; i < 2 * b; ++i) {
            e += double(pcm[i]) * pcm[i];
            p = std::max(p, double(std::abs(pcm[i])));
        }
        std::printf("%7zu %7.2f %7.2f %9.2f %10.2f\n", s, bounds[s], bounds[s + 1], db(std::sqrt(e / double(2 * (b - a)))),
                    db(p));
    }
    std::printf("\n%s\n", failures ? "music check FAILED" : "music check passed");
    return failures ? 1 : 0;
}

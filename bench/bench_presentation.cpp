// Presentation routines against plain copies: of the bytes each one reads, and of the
// bytes it reads and writes together, its whole memory traffic. The second is the
// floor a routine is held to: within 1.5 times its time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/command/options.h"
#include "platform/display/vbe_bios.h"
#include "video/fades.h"
#include "video/frames.h"
#include "video/present_paths.h"
#include "video/vesa.h"

namespace {

std::vector<unsigned char> block(frame_block_bytes);
constexpr int doubled_bytes = 400 * 640 * 4;   // screen rows 40 to 439
std::vector<unsigned char> copy_src(frame_block_bytes + doubled_bytes), copy_dst(frame_block_bytes + doubled_bytes);

// The card offers just the one mode given, so the lookup by size and depth has a single candidate.
// Resetting vesabuffer, vesaindex and the block contents gives each measurement the same start,
// whatever the previous routine moved or overwrote.
void set_mode(const char* mode, int x, int y, int bpp) {
    vbe_card card;
    std::string error;
    vbe_parse_modes(mode, card.modes, error);
    vbe_card_install(card);
    vbesetmode(findvesamode(x, y, bpp));
    vesamem = reinterpret_cast<unsigned char*>(LBAddress);
    for (int k = 0; k < 4; ++k) vesabuf[k] = block.data() + k * frame_bytes;
    vesabuffer = vesabuf[0];
    vesaindex = 0;
    // 37 is odd, so the bytes run through all 256 values before repeating.
    for (int i = 0; i < frame_block_bytes; ++i) block[i] = static_cast<unsigned char>(i * 37);
}

struct routine {
    const char* name;
    const char* mode;
    int x, y, bpp;
    void (*run)();
    int bytes_read;
    int bytes_written;
    const kernel_paths* paths;   // its instruction-set paths (present_paths.h), if it has them
};

// Static storage, so the picture faded in is all zeros.
unsigned char still[frame_bytes];

const kernel_paths conversions = {present_paths, present_path_select, present_path_current};
const kernel_paths words = {blit32noblur_paths, blit32noblur_path_select, blit32noblur_path_current};

// The average reads the screen words too: it keeps their fourth bytes.
const routine routines[] = {
    {"nblit32 (average)", "320x200x32", 320, 200, 32, nblit32, frame_block_bytes + 4 * frame_plane, 4 * frame_plane,
     nullptr},
    {"nblit32noblur", "320x200x32", 320, 200, 32, nblit32noblur, frame_bytes, 4 * frame_plane, &words},
    {"nblit24noblur", "320x200x24", 320, 200, 24, nblit24noblur, frame_bytes, frame_bytes, &conversions},
    {"nblit32sux (640x480)", "640x480x32", 640, 480, 32, nblit32sux, frame_bytes, doubled_bytes, &conversions},
    {"fade_in", "320x200x32", 320, 200, 32, [] { fade_in(still, vesabuffer); }, 2 * frame_bytes, frame_bytes,
     nullptr},
    {"fade_black", "320x200x32", 320, 200, 32, [] { fade_black(vesabuffer); }, frame_bytes, frame_bytes, nullptr},
};

void copy_bytes(int n) {
    std::memcpy(copy_dst.data(), copy_src.data(), n);
    benchmark::DoNotOptimize(copy_dst.data());
    benchmark::ClobberMemory();
}

// Holds a pointer into the static routines table, which outlives the registered benchmarks.
// Throughput is counted in bytes read, to stand beside the memcpy figures.
void BM_routine(benchmark::State& state, const routine* r) {
    set_mode(r->mode, r->x, r->y, r->bpp);
    for (auto _ : state) {
        r->run();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(r->bytes_read));
}

void BM_copy(benchmark::State& state) {
    for (auto _ : state) copy_bytes(static_cast<int>(state.range(0)));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Best of many rounds: the least disturbed figure of each.
template <typename F>
double best_ns(F f) {
    // Twenty calls share one pair of clock readings, which keeps the clock's own cost small: a
    // round of 2000000 ns counts as 100000 ns a call. The huge start value gives way to the first
    // round.
    double best = 1e30;
    for (int round = 0; round < 30; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / 20);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    g_options.headless = true;   // no window, no pacing: the bare routines
    for (const auto& r : routines) benchmark::RegisterBenchmark(r.name, BM_routine, &r);
    benchmark::RegisterBenchmark("memcpy", BM_copy)->Arg(frame_bytes)->Arg(2 * frame_bytes)->Arg(frame_block_bytes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The copy of the bytes read was the first floor; a routine that writes more than it
    // reads (the doubling writes 5.3 times) is held to the copy of both.
    std::printf("\n%-30s %9s %9s %6s %9s %6s %9s %6s\n", "routine [path]", "time(us)", "read(us)", "ratio", "write(us)",
                "ratio", "r+w(us)", "ratio");
    bool all_within = true;
    for (const auto& r : routines) {
        const char* chosen = r.paths ? r.paths->current() : "";
        const std::vector<const char*> paths = r.paths ? r.paths->names() : std::vector<const char*>{chosen};
        for (const char* p : paths) {
            if (r.paths) r.paths->select(p);
            set_mode(r.mode, r.x, r.y, r.bpp);
            const double t = best_ns(r.run);
            const double c = best_ns([&] { copy_bytes(r.bytes_read); });
            const double w = best_ns([&] { copy_bytes(r.bytes_written); });
            const double rw = best_ns([&] { copy_bytes(r.bytes_read + r.bytes_written); });
            const bool is_default = std::strcmp(p, chosen) == 0;
            if (is_default) all_within = all_within && t / rw <= 1.5;
            std::string name = r.paths ? std::string(r.name) + " [" + p + "]" : r.name;
            std::printf("%-30s %9.1f %9.1f %6.2f %9.1f %6.2f %9.1f %6.2f%s\n", name.c_str(), t / 1000, c / 1000, t / c,
                        w / 1000, t / w, rw / 1000, t / rw, r.paths && is_default ? "  (default)" : "");
        }
        if (r.paths) r.paths->select(chosen);
    }
    std::printf("copies of the bytes read, written, and both; nblit32 reads 768000 and its 256000 screen bytes, "
                "nblit32sux writes %d\n",
                doubled_bytes);
    std::printf("target: every routine's default path within 1.5x of the copy of its reads and writes: %s\n",
                all_within ? "met" : "NOT met");
    return 0;
}

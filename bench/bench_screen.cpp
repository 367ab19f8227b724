// The window's scaler per frame, from the card's memory to the picture in a window
// surface, nearest and smooth, on each instruction-set path this machine runs, against
// a plain copy of the bytes it writes (the floor).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/screen_scaler.h"

namespace {

// Times the drawing of a synthetic card picture into a window-sized surface, on each scaler path,
// with a plain copy of equal size as the floor. main registers the path benchmarks with three
// arguments, which scale reads back as an index into modes, the window's width and a smooth flag.
// Buffers and scaler are set up before the loop, so only draw is timed.
struct card_mode {
    int w, h, bpp;
};
constexpr card_mode modes[] = {{320, 200, 32}, {320, 200, 24}, {640, 480, 32}};

void scale(benchmark::State& state, const char* path) {
    // The choice stays in force afterwards; no restoring is needed because each scale run selects
    // its own path first.
    screen_scaler_path_select(path);
    const card_mode cm = modes[state.range(0)];
    // The window is 4:3, so a width of 1280 gives a height of 960.
    const int out_w = static_cast<int>(state.range(1)), out_h = out_w * 3 / 4;
    const bool smooth = state.range(2) != 0;
    std::vector<unsigned char> memory(static_cast<size_t>(cm.w) * cm.h * 4);
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(i * 37);
    vbe_current_mode m;
    m.graphics = true;
    m.width = cm.w;
    m.height = cm.h;
    m.bits_per_pixel = cm.bpp;
    m.green_size = 8;
    // Rows are packed: 320 pixels take 1280 bytes at 32 bits and 960 at 24, so the buffer of 4
    // bytes a pixel is large enough for both.
    m.bytes_per_line = cm.w * cm.bpp / 8;
    m.memory = memory.data();
    std::vector<uint32_t> surface(static_cast<size_t>(out_w) * out_h);
    screen_scaler s;
    s.configure(m, screen_picture_rect(out_w, out_h, m, true, false), screen_target_format{}, smooth);
    for (auto _ : state) {
        s.draw(m, reinterpret_cast<unsigned char*>(surface.data()), out_w * 4);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(cm.w) + "x" + std::to_string(cm.h) + "x" + std::to_string(cm.bpp) + " to " +
                   std::to_string(out_w) + "x" + std::to_string(out_h) + (smooth ? " smooth " : " nearest ") + path);
    // Counts the bytes written, as copy_floor does, so the two rates can be compared directly:
    // 1280 x 960 x 4 = 4915200 a frame.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.size()) * 4);
}

void copy_floor(benchmark::State& state) {
    const int out_w = static_cast<int>(state.range(0)), out_h = out_w * 3 / 4;
    // Both vectors are filled on construction, so their memory has been touched before the timing
    // begins.
    std::vector<uint32_t> src(static_cast<size_t>(out_w) * out_h, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), dst.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dst.size()) * 4);
}
BENCHMARK(copy_floor)->Arg(960)->Arg(1280)->Arg(1600)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    for (const char* path : screen_scaler_paths()) {
        auto* b = benchmark::RegisterBenchmark((std::string("scale/") + path).c_str(), scale, path);
        // For example, {1, 1280, 0} scales 320x200x24 to 1280x960 with nearest sampling.
        b->Args({0, 960, 0})->Args({0, 1280, 0})->Args({1, 1280, 0})->Args({2, 960, 0})->Args({2, 1280, 0});
        b->Unit(benchmark::kMicrosecond);
        auto* smooth = benchmark::RegisterBenchmark((std::string("scale/smooth/") + path).c_str(), scale, path);
        smooth->Args({0, 1280, 1})->Args({0, 1600, 1})->Args({1, 1280, 1})->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Preload time and the per-frame cost of the water, metaballs and bump tunnel effects
// (without presentation), each beside one nblit32, the averaging presentation, as a
// ratio; then their kernels through each instruction-set path.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "fx/bump_tunnel.h"
#include "fx/metaballs.h"
#include "fx/water.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "platform/command/options.h"
#include "platform/display/vbe_bios.h"
#include "video/frames.h"
#include "video/pixels.h"
#include "video/vesa.h"

namespace {

// Fills buffers with synthetic data, points the effects' shared globals at them and times whole
// frames, their parts and their kernels' paths against one nblit32. prepare must run first, since
// the frame functions read the tables and pointers it sets. The sections of summary lean on state
// left by the code before them: the water parts run on the rippled fields, the blob parts on the
// last and largest set of balls. All this is printed before Google Benchmark starts, which then
// times just the two map calculations.
std::vector<unsigned char> frameblock(frame_block_bytes);
std::vector<unsigned char> picture(frame_bytes), leaves(frame_bytes), work(frame_bytes);
std::vector<unsigned char> texture(131072), texorg(65536), envmap(49152), envmap1(16384), logo(64000);
// fields holds two water fields of 320 x 200 = 64000 ints back to back; summary points old at the
// second and new_ at the first.
std::vector<int> fields(128000), tunnelmap(64000);
// Three bytes for each pixel of the 237 x 48 sprite: 237 x 48 x 3 = 237 x 144.
std::vector<unsigned char> sprite(237 * 144);

// Synthetic pictures in place of the data files: deterministic, full of detail, and
// with the leaves covering about a third of the frame as the real picture does.
void prepare() {
    bench_virtual_card(frameblock.data());
    unsigned seed = 12345;
    // Unsigned arithmetic wraps, so the overflow is well defined. The shift drops the low bits,
    // which repeat after a short period in this kind of generator.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (auto& b : picture) b = static_cast<unsigned char>(next());
    for (int i = 0; i < frame_plane; ++i) {
        const bool leaf = (i % 320) < 60 || (i % 320) > 280 || i / 320 > 170;
        // The | 1 makes a leaf byte odd, so it can't be zero by chance; zero is left to mean an
        // uncovered pixel in the three planes.
        for (int p = 0; p < 3; ++p) leaves[p * frame_plane + i] = leaf ? static_cast<unsigned char>(next() | 1) : 0;
    }
    for (auto& b : texorg) b = static_cast<unsigned char>(next());
    for (auto& b : envmap) b = static_cast<unsigned char>(next());
    for (auto& b : envmap1) b = static_cast<unsigned char>(next());
    for (auto& b : logo) b = static_cast<unsigned char>(next() & 63);
    for (auto& b : sprite) b = static_cast<unsigned char>(next());
    calcsincos();
    tables();
    calclmap();
    calcmap(tunnelmap.data());
    // The globals keep bare pointers into the vectors, so the vectors must not be resized from
    // here on.
    map = tunnelmap.data();
    tex = texture.data();
    textorg = texorg.data();
    envlogo = logo.data();
    buffer = work.data();
    // Takes no arguments and so works from shared state: it has to follow the assignments of tex
    // and textorg.
    scaletunneltex();
}

// nblit32 moves vesabuffer on; the effects below draw wherever it points.
void present() { nblit32(); }

// Drops fall at x 1 to 318 and y 1 to 198, never on the frame's outermost pixels. The closing swap
// hands the field just drawn to the next frame as old, so the ripples carry on from frame to
// frame.
void waterframe() {
    goccia(old, static_cast<int>(std::rand() % 318 + 1), static_cast<int>(std::rand() % 198 + 1));
    dowater(old, new_);
    plotwater(new_, picture.data());
    putsprite32add(20, 35, 237, 48, sprite.data(), vesabuffer);
    putscreen32clip0(leaves.data(), vesabuffer);
    std::swap(old, new_);
}

int blobphase = 0;
void blobsframe() {
    ++blobphase;
    // The phase is raised before use, so the first frame passes 396, -298 and 99, the same values
    // that blobs_plasma repeats.
    fx::plasmalogo(400 - 4 * blobphase, -300 + 2 * blobphase, 100 - blobphase);
    std::memset(buffer, 0, frame_plane);
    updmballs();
    domballs(buffer);
    fx::_env(envmap.data(), buffer);
    flash(50, vesabuffer);
}

int tunnelcnt = 0;
double tunnelrad = 0.0;
// dotunn fills buffer, smooth8 works on it in place and _bump then shades from it, so the three
// can't change places. The light's angle moves on after use, which puts the first frame at 0.0.
void tunnelframe() {
    dotunn(map, tex, tunnelcnt, buffer);
    smooth8(buffer);
    int lx, ly;
    lightpath(tunnelrad, &lx, &ly);
    fx::_bump(lmap, envmap1.data(), lx, ly, buffer);
    tunnelrad = nextrad(tunnelrad);
    ++tunnelcnt;
}

// The parts of the heaviest frames, to see where a frame's time goes.
void water_step() { dowater(old, new_); }
void water_view() { plotwater(new_, picture.data()); }
void water_sprite() { putsprite32add(20, 35, 237, 48, sprite.data(), vesabuffer); }
void water_leaves() { putscreen32clip0(leaves.data(), vesabuffer); }
void blobs_plasma() { fx::plasmalogo(396, -298, 99); }
// Leaves out updmballs, so the balls stand still and each run stamps the same picture.
void blobs_stamps() {
    std::memset(buffer, 0, frame_plane);
    domballs(buffer);
}
void blobs_texture() { fx::_env(envmap.data(), buffer); }
void blobs_flash() { flash(50, vesabuffer); }
void tunnel_layers() { dotunn(map, tex, 77, buffer); }
void tunnel_smooth() { smooth8(buffer); }
void tunnel_shade() { fx::_bump(lmap, envmap1.data(), 160, 100, buffer); }

// Prints the ratios on one line and leaves heaviest alone, so a part never counts towards the
// target. A part of 0.6 ms beside a blit of 0.2 ms shows as 3.000.
void parts(const char* name, std::initializer_list<std::pair<const char*, void (*)()>> list, double blit_ms) {
    std::printf("  %s:", name);
    for (const auto& [part, f] : list) std::printf("  %s %.3f", part, median_ms(f, 101) / blit_ms);
    std::printf("  (x nblit32)\n");
}

double heaviest = 0.0;
void report(const char* name, double ms, double blit_ms) {
    if (ms / blit_ms > heaviest) heaviest = ms / blit_ms;
    std::printf("%-26s %8.3f ms   %6.2f x nblit32\n", name, ms, ms / blit_ms);
}

void summary() {
    prepare();
    const double blit_ms = median_ms(present, 201);
    std::printf("\n%-26s %8.3f ms\n", "nblit32 (one presentation)", blit_ms);

    old = fields.data() + 64000;
    new_ = fields.data();
    for (int f = 0; f < 200; ++f) waterframe();   // a rippled surface, not a flat one
    report("water frame", median_ms(waterframe, 201), blit_ms);
    parts("water", {{"step", water_step}, {"view", water_view}, {"sprite", water_sprite}, {"leaves", water_leaves}},
          blit_ms);
    each_path("water view", {plotwater_paths, plotwater_path_select, plotwater_path_current}, water_view, 101,
              blit_ms);
    each_path("water leaves", {putscreen32clip0_paths, putscreen32clip0_path_select, putscreen32clip0_path_current},
              water_leaves, 101, blit_ms);

    // The count restarts from empty for each size. The 99 balls of the last round stay in place
    // for the parts and paths below, until clearballs removes them.
    for (int balls : {6, 30, 99}) {
        clearballs();
        while (nblobs < balls) mballadd(30);
        char name[40];
        std::snprintf(name, sizeof name, "metaballs frame, %d balls", balls);
        report(name, median_ms(blobsframe, 51), blit_ms);
    }
    parts("metaballs, 99 balls", {{"plasma", blobs_plasma}, {"stamps", blobs_stamps}, {"texture", blobs_texture},
                                  {"flash", blobs_flash}},
          blit_ms);
    each_path("metaballs plasma", {fx::plasmalogo_paths, fx::plasmalogo_path_select, fx::plasmalogo_path_current},
              blobs_plasma, 101, blit_ms);
    each_path("metaballs stamps", {domballs_paths, domballs_path_select, domballs_path_current}, blobs_stamps, 101,
              blit_ms);
    each_path("metaballs texture", {fx::env_paths, fx::env_path_select, fx::env_path_current}, blobs_texture, 101,
              blit_ms);
    clearballs();

    report("bump tunnel frame", median_ms(tunnelframe, 201), blit_ms);
    parts("bump tunnel", {{"layers", tunnel_layers}, {"smooth", tunnel_smooth}, {"shade", tunnel_shade}}, blit_ms);
    each_path("bump tunnel layers", {dotunn_paths, dotunn_path_select, dotunn_path_current}, tunnel_layers, 101,
              blit_ms);
    each_path("bump tunnel smooth", {smooth8_paths, smooth8_path_select, smooth8_path_current}, tunnel_smooth, 101,
              blit_ms);
    each_path("bump tunnel shade", {fx::bump_paths, fx::bump_path_select, fx::bump_path_current}, tunnel_shade, 101, blit_ms);
    // heaviest has gathered the five whole frames by now: water, three sizes of metaballs and the
    // tunnel. A ratio of exactly 15 still meets the target.
    std::printf("target: every effect frame within 15 x nblit32: %s (heaviest %.2f)\n",
                heaviest <= 15.0 ? "met" : "NOT met", heaviest);

    const std::string data = QUILLON_DATA_DIR;
    if (access((data + "/quillon.xm").c_str(), R_OK) == 0 && access((data + "/FACE.OS").c_str(), R_OK) == 0) {
        // Set ahead of preload so that it applies to the call being timed. This is a single
        // timing, not a median.
        g_options.nosound = true;
        const auto a = std::chrono::steady_clock::now();
        preload(data);
        const auto b = std::chrono::steady_clock::now();
        std::printf("%-26s %8.1f ms\n", "preload (whole)", std::chrono::duration<double, std::milli>(b - a).count());
    } else {
        std::printf("preload (whole): skipped, no generated data in %s\n", data.c_str());
    }
    std::printf("\n");
}

void BM_calcmap(benchmark::State& state) {
    // A map of its own, so the shared tunnelmap stays as prepare left it.
    std::vector<int> m(64000);
    for (auto _ : state) calcmap(m.data());
}
BENCHMARK(BM_calcmap)->Unit(benchmark::kMillisecond);

void BM_calcmap1(benchmark::State& state) {
    std::vector<int> m(65536);
    for (auto _ : state) calcmap1(m.data());
}
BENCHMARK(BM_calcmap1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    summary();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

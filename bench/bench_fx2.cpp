// Per-frame cost of the dune, ray-cast tunnel, voxel landscape and zoom blur effects
// (without presentation) beside one nblit32, the averaging presentation, as a ratio,
// then their kernels through each instruction-set path. Target: no effect frame above
// 15 presentations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "fx/dune.h"
#include "fx/raycast_tunnel.h"
#include "fx/voxel.h"
#include "fx/zoom_blur.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "platform/command/options.h"
#include "platform/display/vbe_bios.h"
#include "video/frames.h"
#include "video/vesa.h"

namespace {

std::vector<unsigned char> frameblock(frame_block_bytes);
std::vector<unsigned char> texture(131072), texorg(65536), lensbuf(256), colours(197379), heights(65793),
    shown(131072), picture(frame_bytes);
std::vector<int> tunnelmap(64000), tunnelmap1(65536);

// Synthetic data in place of the data files: deterministic, and with the colour map
// and pictures full of detail so that nothing is cheaper than the real thing.
void prepare() {
    bench_virtual_card(frameblock.data());
    blitnoblur = [] {};   // dovoxel presents; its presentation is measured on its own

    unsigned seed = 4321;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (auto& b : texorg) b = static_cast<unsigned char>(next());
    for (int k = 65536; k < 131072; ++k) texture[k] = static_cast<unsigned char>(next());
    for (int k = 0; k < 256; ++k) lensbuf[k] = static_cast<unsigned char>(255 - std::abs(k % 8 - 4) * 40);
    for (auto& b : colours) b = static_cast<unsigned char>(next());
    for (auto& b : picture) b = static_cast<unsigned char>(next());
    calcsincos();
    tables();
    calcmap(tunnelmap.data());
    calcmap1(tunnelmap1.data());
    map = tunnelmap.data();
    map1 = tunnelmap1.data();
    tex = texture.data();
    textorg = texorg.data();
    lens = lensbuf.data();
    cmap = colours.data();
    hmap = heights.data();
    textmap = shown.data();

    // The effects' own set-up.
    std::memcpy(tex, textorg, 65536);
    for (int k = 0; k < 65536; ++k) tex[k] = static_cast<unsigned char>(tex[k] >> 2);
    plastables();
    calcdist(def1);
    fx::_tables();
    voxelguardrows();
    hmap[0] = hmap_origin_height;
}

int dunecnt = 0;
void duneframe() {
    // cnt1 walks its whole range, so the particle field is seen at every size.
    const int cnt1 = dunecnt % 258;
    fx::_dotunn(map, tex, dunecnt);
    doparts(dunecnt, cnt1, 200, lens);
    ++dunecnt;
}

int tuncnt = 0;
rotvect tunang = {0, 0, 0};
void tunnelframe() {
    DoTexture(map1, tex, textmap, tuncnt, def1);
    DoTunnel({0, 0, 0}, textmap, tunang);
    tunang.x = (tunang.x + 3) % 2048;
    ++tuncnt;
    tunang.z = (tunang.z + 4) % 2048;
}

int vi1 = 400, vj1 = -200, vx0 = 0, vy0 = 0;
void voxelframe() {
    std::memset(vesabuffer, 0, frame_bytes);
    --vi1;
    ++vj1;
    dotexture(vi1, vj1);
    dovoxel(vx0, vy0, 0.0);
    vx0 += 14481;
    vy0 += 14481;
}

double zoom = 1.0;
void zblurframe() {
    domblur(picture.data(), vesabuffer, zoom);
    zoom += 0.02;
}

void present() { nblit32(); }

struct effectframe {
    const char* name;
    void (*run)();
};

const effectframe frames[] = {
    {"dune", duneframe},
    {"djtunfx", tunnelframe},
    {"voxelfx", voxelframe},
    {"zblur", zblurframe},
};

// The routines of the dune and the ray-cast tunnel on their own: the tunnel colouring,
// the texture animation and the block fill (on the rays of the frame drawn last).
void dune_colour() { fx::_dotunn(map, tex, 777); }
void zblur_rows() { domblur(picture.data(), vesabuffer, 1.37); }
void voxel_slices() { dovoxel(14481 * 50, 14481 * 50, 0.0); }
void tunnel_texture() { DoTexture(map1, tex, textmap, 777, def1); }
void tunnel_blocks() { fillblocks(textmap); }
const effectframe routines[] = {
    {"dune _dotunn", dune_colour},
    {"djtunfx DoTexture", tunnel_texture},
    {"djtunfx fillblocks", tunnel_blocks},
    // The voxel frame's two steps: the height plasma and the 25 slices over it.
    {"voxelfx dotexture", [] { dotexture(399, -199); }},
    {"voxelfx dovoxel", voxel_slices},
};

void BM_frame(benchmark::State& state, void (*run)()) {
    for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_options.headless = true;
    prepare();
    benchmark::RegisterBenchmark("nblit32", BM_frame, present);
    for (const auto& f : frames) benchmark::RegisterBenchmark(f.name, BM_frame, f.run);
    for (const auto& f : routines) benchmark::RegisterBenchmark(f.name, BM_frame, f.run);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double blit_ms = median_ms(present, 301);
    std::printf("\n%-24s %8.3f ms (median)\n", "nblit32 (one present)", blit_ms);
    bool within = true;
    for (const auto& f : frames) {
        const double ms = median_ms(f.run, 301);
        within = within && ms <= 15 * blit_ms;
        std::printf("%-24s %8.3f ms   %6.2f x nblit32\n", f.name, ms, ms / blit_ms);
    }
    std::printf("target: every effect frame within 15 x nblit32: %s\n", within ? "met" : "NOT met");
    for (const auto& f : routines) std::printf("%-24s %8.3f ms (median)\n", f.name, median_ms(f.run, 301));
    std::printf("the kernels through each path:\n");
    each_path("dune _dotunn", {fx::_dotunn_paths, fx::_dotunn_path_select, fx::_dotunn_path_current}, dune_colour,
              301, blit_ms);
    each_path("djtunfx DoTexture", {DoTexture_paths, DoTexture_path_select, DoTexture_path_current}, tunnel_texture,
              301, blit_ms);
    each_path("djtunfx fillblocks", {fillblocks_paths, fillblocks_path_select, fillblocks_path_current},
              tunnel_blocks, 301, blit_ms);
    each_path("zblur domblur", {domblur_paths, domblur_path_select, domblur_path_current}, zblur_rows, 301, blit_ms);
    each_path("voxelfx dovoxel", {dovoxel1_paths, dovoxel1_path_select, dovoxel1_path_current}, voxel_slices, 301,
              blit_ms);
    return 0;
}

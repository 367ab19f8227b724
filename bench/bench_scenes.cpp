// One frame of each 3D scene, computed but not presented, beside a 256000-byte copy (the
// bytes one 320x200x32 presentation writes) and one nblit32 on the virtual card. The scenes use the
// generated universes when the data directory holds them, else a small stand-in box.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "engine3d/archive.h"
#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "engine3d/script.h"
#include "engine3d/universes.h"
#include "fx/water.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "platform/command/options.h"
#include "platform/display/vbe_bios.h"
#include "scenes/boat.h"
#include "scenes/face_morph.h"
#include "scenes/logo.h"
#include "video/frames.h"
#include "video/pixels.h"
#include "video/vesa.h"

namespace {

// Times a frame of the logo, boat and face scenes on a virtual card, beside a plain copy and
// nblit32. setup loads the three universes once and points the shared globals at the buffers here;
// the benchmarks then make their own scene state outside the timed loop and run the scene's steps
// followed by draw_object. The variants that try a path select it, run the ordinary benchmark
// inside themselves and put the earlier choice back, so the benchmarks after them are not
// affected.
std::vector<unsigned char> block(frame_block_bytes);
std::vector<unsigned char> screen(256000), copy_src(256000);
std::vector<unsigned char> picture(frame_bytes), leaves(frame_bytes), grey(64000);
std::vector<int> fields(128000);
std::vector<unsigned char> logo_env(logo_envmap_bytes);
std::vector<TVERTEX3D> box_vertices;
std::vector<TTRIA> box_tria;
std::vector<TVERTEX2D> box_projected;

// Tests by opening for reading, so a file that is present but can't be read counts as missing.
bool exists(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Loads a universe as the preload does, or gives it a stand-in box in objects 0..8.
const char* load(TUNIVERSE* u, const char* dat, const char* os) {
    azzera_universo(u);
    // Both files are needed; with just one of them the universe gets the box. The names are
    // relative, so the caller must already be in the data directory.
    if (exists(dat) && exists(os)) {
        // The loaders receive only the universe, so each file name is stored in it before the
        // loader that needs it is called.
        std::snprintf(u->nomefiledat, sizeof u->nomefiledat, "%s", dat);
        carica_risorse(u);
        std::snprintf(u->nomefileos, sizeof u->nomefileos, "%s", os);
        carica_oggetti_scena(u);
        init_universe(u);
        return "data";
    }
    // Built on the first call that needs it and reused later, as setup may ask for the box up to
    // three times.
    if (box_vertices.empty()) {
        // The three bits of i choose the signs of x, y and z: i = 5 is binary 101 and gives (300,
        // -200, 250).
        for (int i = 0; i < 8; ++i)
            box_vertices.push_back(TVERTEX3D{(i & 1) ? 300 : -300, (i & 2) ? 200 : -200, (i & 4) ? 250 : -250, 0, 0, 0, 1, 0, 0});
        const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        // Splits a quad along the diagonal from its first to its third corner: {0, 1, 3, 2}
        // becomes triangles 0 1 3 and 0 3 2. Six faces make the 12 triangles set below.
        for (auto& q : quads) {
            box_tria.push_back(TTRIA{q[0], q[1], q[2], 0, 0, 0, 0});
            box_tria.push_back(TTRIA{q[0], q[2], q[3], 0, 0, 0, 0});
        }
        box_projected.resize(8);
    }
    u->num_object = 9;
    for (int k = 0; k < 9; ++k) {
        TOBJECT& o = u->oggetti[k];
        o.vertex3d = box_vertices.data();
        o.vertex2d = box_projected.data();
        o.tria = box_tria.data();
        o.num_vertex = 8;
        o.num_tria = 12;
        o.rt_env = 1;
        o.envmap = logo_env.data();
        o.envwidth = o.envheight = 128;
        // Must agree with the sizes above: 1 << 7 = 128.
        o.envwidthbits = o.envheightbits = 7;
        // Both calculations take the finished object, so its vertices, triangles and counts have
        // to be set first.
        precalc_vertex_normal(&o);
        precalc_objradius(&o);
    }
    return "stand-in box";
}

// What load returned for the logo, boat and face, in that order, shown in the labels so that
// figures from the box aren't taken for those of the real scenes. Null until setup has run.
const char* sources[3];

// Google Benchmark calls a benchmark function several times, to find the iteration count and for
// the repetitions, so the flag makes the calls after the first return at once.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    bench_virtual_card(block.data());
    init_3qbx_engine();
    tables();
    for (int& m : morphs) m = 40;
    for (int i = 0; i < 64000; ++i) grey[i] = static_cast<unsigned char>((i * 7) % 64);
    for (int i = 0; i < frame_bytes; ++i) picture[i] = static_cast<unsigned char>(i * 13);
    for (int i = 0; i < frame_bytes; ++i) leaves[i] = (i % 320) < 30 ? 90 : 0;
    envlogo = grey.data();
    buffer = picture.data();
    foglie = leaves.data();
    new_ = fields.data();
    old = fields.data() + 64000;
    // Remembered so that the process returns to where it was started once the relative names have
    // been loaded. If the change of directory fails, load simply looks in the current one.
    const std::string cwd = get_current_dir_name();
    if (chdir(QUILLON_DATA_DIR) != 0) std::fprintf(stderr, "no data directory; stand-ins only\n");
    sources[0] = load(&scenalogo, "LOGO.DAT", "LOGO.OS");
    sources[1] = load(&scenabarca, "BARCA.DAT", "BARCA.OS");
    sources[2] = load(&scenamorph, "FACE.DAT", "FACE.OS");
    if (chdir(cwd.c_str()) != 0) std::perror("chdir");
}

void BM_copy_256000(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(screen.data(), copy_src.data(), screen.size());
        // Makes the compiler treat memory as observed, so it can't drop a copy whose result is
        // never read.
        benchmark::ClobberMemory();
    }
}

void BM_nblit32(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        nblit32();
        benchmark::ClobberMemory();
    }
    // nblit32 moves vesabuffer on, so it is set back to the first frame for the scenes that draw
    // through it later.
    vesaindex = 0;
    vesabuffer = vesabuf[0];
}

void BM_logo_frame(benchmark::State& state) {
    // Comes before logo_setup, and both stay outside the loop, so loading and preparation aren't
    // part of the frame time.
    setup();
    logostate s;
    logo_setup(&s, logo_env.data());
    for (auto _ : state) {
        logo_plasma(&s, vesabuffer);
        logo_tumble(&s);
        draw_object(&s.alias, scenalogo.camera);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(sources[0]) + ", " + std::to_string(s.alias.num_tria) + " triangles");
}

// The plasma pass alone, the bulk of a logo frame.
void BM_logo_plasma(benchmark::State& state) {
    setup();
    logostate s;
    logo_setup(&s, logo_env.data());
    for (auto _ : state) {
        logo_plasma(&s, vesabuffer);
        benchmark::ClobberMemory();
    }
}

// The logo frame through each path of its span filler.
void BM_logo_frame_env_path(benchmark::State& state, const char* path) {
    // Read before the select below, which would otherwise overwrite the choice to be restored.
    const char* chosen = dis_linea_env_path_current();
    dis_linea_env_path_select(path);
    BM_logo_frame(state);
    dis_linea_env_path_select(chosen);
}

// The same pass through each of its paths, to show what each saves over the plain loop.
void BM_logo_plasma_path(benchmark::State& state, const char* path) {
    const char* chosen = logo_plasma_path_current();
    logo_plasma_path_select(path);
    BM_logo_plasma(state);
    logo_plasma_path_select(chosen);
}

void BM_barca_frame(benchmark::State& state) {
    setup();
    barcastate s;
    barca_setup(&s);
    int cont = 0;
    for (auto _ : state) {
        // Runs from 1 to barca_frames and then starts again at 1, so a long run repeats the whole
        // course instead of leaving it.
        s.cont = cont % barca_frames + 1;
        ++cont;
        barca_course(&s);
        // The wake and the random drop go into old before dowater takes its step, so they show in
        // this frame's water. The boat is drawn over the water and the leaves over both.
        barca_wake(&s, old);
        goccia(old, std::rand() % 320, std::rand() % 200);
        dowater(old, new_);
        plotwater(new_, buffer);
        draw_object(&s.alias, scenabarca.camera);
        putscreen32clip0(foglie, vesabuffer);
        // The fields are globals that setup doesn't reset, so the next run goes on from the water
        // this one left.
        std::swap(old, new_);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(sources[1]) + ", " + std::to_string(s.alias.num_tria) + " triangles");
}

void BM_facemorph_frame(benchmark::State& state) {
    setup();
    morphstate s;
    facemorph_setup(&s);
    for (auto _ : state) {
        // The scene paints no background of its own here, so without the clearing earlier
        // positions of the face would remain.
        std::memset(dest_3d, 0, frame_bytes);
        facemorph_step(&s);
        draw_object(&s.alias, scenamorph.camera);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(sources[2]) + ", " + std::to_string(s.alias.num_tria) + " triangles, " +
                   std::to_string(numvertexmorph) + " vertices");
}

// The same frame through the engine's plain loops (spans, depth sort, projection), to
// show what their faster paths save.
void BM_facemorph_frame_plain(benchmark::State& state) {
    // The three choices are independent, so each is saved and restored by itself.
    const char* spans = dis_linea_texture_gouraud_path_current();
    const char* sort = qsort_triangoli_path_current();
    const char* projection = convert_vertex3d_to_vertex2d_path_current();
    dis_linea_texture_gouraud_path_select("plain");
    qsort_triangoli_path_select("plain");
    convert_vertex3d_to_vertex2d_path_select("plain");
    BM_facemorph_frame(state);
    dis_linea_texture_gouraud_path_select(spans);
    qsort_triangoli_path_select(sort);
    convert_vertex3d_to_vertex2d_path_select(projection);
}

// The logo and facemorph frames through each form of the depth sort.
template <void (*Frame)(benchmark::State&)>
void BM_frame_sort_path(benchmark::State& state, const char* path) {
    // The frame is a template argument, which leaves the path as the one extra argument to
    // register.
    const char* chosen = qsort_triangoli_path_current();
    qsort_triangoli_path_select(path);
    Frame(state);
    qsort_triangoli_path_select(chosen);
}

}  // namespace

// Nine repetitions are reported only as aggregates such as the median, which an odd count makes
// one of the measured values.
BENCHMARK(BM_copy_256000)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_nblit32)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_logo_frame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_logo_plasma)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_barca_frame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_facemorph_frame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_facemorph_frame_plain)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // The path names come from functions at run time, so these are registered here and not with
    // the BENCHMARK macro; it must happen before the run starts.
    for (const char* path : logo_plasma_paths())
        benchmark::RegisterBenchmark((std::string("BM_logo_plasma_path/") + path).c_str(), BM_logo_plasma_path, path)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    for (const char* path : dis_linea_env_paths())
        benchmark::RegisterBenchmark((std::string("BM_logo_frame_env_path/") + path).c_str(), BM_logo_frame_env_path,
                                     path)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    for (const char* path : qsort_triangoli_paths()) {
        benchmark::RegisterBenchmark((std::string("BM_logo_frame_sort/") + path).c_str(),
                                     BM_frame_sort_path<BM_logo_frame>, path)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark((std::string("BM_facemorph_frame_sort/") + path).c_str(),
                                     BM_frame_sort_path<BM_facemorph_frame>, path)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

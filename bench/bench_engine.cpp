// Time to project, sort and draw a textured object of a few hundred triangles into a
// planar frame, next to a 256000-byte memcpy (about one presentation of a frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "main/shared_tables.h"

namespace {

// Builds a textured sphere in its own vectors, hands raw pointers to them to the engine object,
// and times draw_object while the object's ry0 steps through 0 to 359. The constructor also fills
// engine tables and sets engine globals, among them dest_3d, which points into frame, so a scene
// must exist before the first draw and outlive the last one. A second benchmark times a plain copy
// as the yardstick.
struct scene {
    std::vector<unsigned char> frame = std::vector<unsigned char>(192000);
    std::vector<unsigned char> texture = std::vector<unsigned char>(256 * 256 * 4);
    std::vector<TVERTEX3D> v;
    std::vector<TVERTEX2D> p;
    std::vector<TVXVERTEX> uv;
    std::vector<TTRIA> t;
    TOBJECT obj{};
    TCAMERA cam{};

    scene() {
        for (int y = 0; y < 200; y++) mul320[y] = 320u * static_cast<unsigned>(y);
        precalc_sinn_coss();
        calc_lightmap();
        for (size_t i = 0; i < texture.size(); i++) texture[i] = static_cast<unsigned char>(i * 7);
        // Each of the 16 x 20 cells is split into two triangles, which makes 640, over a grid of
        // 17 x 21 = 357 vertices.
        const int rings = 16, segs = 20, r = 90;   // 600 triangles
        for (int i = 0; i <= rings; i++)
            for (int j = 0; j <= segs; j++) {
                double th = 3.141592 * i / rings, ph = 2 * 3.141592 * j / segs;
                TVERTEX3D a{};
                a.x = static_cast<int>(r * std::sin(th) * std::cos(ph));
                a.y = static_cast<int>(r * std::cos(th));
                a.z = static_cast<int>(r * std::sin(th) * std::sin(ph));
                v.push_back(a);
                // Column j = segs lies where column 0 does but carries u = 65535 instead of 0, so
                // the texture runs once round without a jump back at the seam.
                uv.push_back({65535 * j / segs, 65535 * i / rings});
            }
        for (int i = 0; i < rings; i++)
            for (int j = 0; j < segs; j++) {
                // Corners of one cell in the row-by-row grid: i = 1, j = 2 gives a = 23, b = 24, d
                // = 44, c = 45. Both triangles share the diagonal a-c and keep the same winding.
                int a = i * (segs + 1) + j, b = a + 1, d = a + segs + 1, c = d + 1;
                t.push_back({a, c, b, a, c, b, 0});
                t.push_back({a, d, c, a, d, c, 0});
            }
        p.resize(v.size());
        // Pointers are taken after the last push_back and resize, because growing a vector can
        // move its storage and leave them dangling.
        obj.vertex3d = v.data(), obj.vertex2d = p.data(), obj.vxvertex = uv.data(), obj.tria = t.data();
        obj.num_vertex = static_cast<int>(v.size()), obj.num_tria = static_cast<int>(t.size());
        obj.num_vxvertex = static_cast<int>(uv.size());
        obj.texture = texture.data();
        obj.texwidth = obj.texheight = 256, obj.texwidthbits = obj.texheightbits = 8;
        obj.rt_texture = 1;
        obj.z0 = -260;
        precalc_vertex_normal(&obj);
        dest_3d = frame.data();
        rt_sort_type = 1;
        FORCE2SIDED = 0;
        new_render_type(&obj);
    }
};

void BM_DrawTexturedObject(benchmark::State& state) {
    scene s;
    int angle = 0;
    for (auto _ : state) {
        s.obj.ry0 = angle;
        angle = (angle + 1) % 360;
        draw_object(&s.obj, s.cam);
        benchmark::DoNotOptimize(s.frame.data());
    }
    state.counters["triangles"] = static_cast<double>(s.obj.num_tria);
}
BENCHMARK(BM_DrawTexturedObject);

void BM_PresentationReferenceMemcpy(benchmark::State& state) {
    std::vector<unsigned char> src(256000, 1), dst(256000);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentationReferenceMemcpy);

}  // namespace

BENCHMARK_MAIN();

// The instruction-set paths of the 3D engine's inner routines against their plain
// loops, on tiny rasters and on cases chosen to reach every clip and clamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "main/shared_tables.h"

namespace {

uint32_t next(uint32_t& seed) { return seed = seed * 1103515245u + 12345u; }
int wrap_add(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// A frame with every byte value, a 256x64 texture of random texels and the engine
// tables; dest_3d points at the frame for the test's lifetime.
struct span_target {
    std::vector<unsigned char> frame = std::vector<unsigned char>(192000);
    std::vector<unsigned char> texture = std::vector<unsigned char>(256 * 64 * 4);
    TOBJECT obj{};
    unsigned char* saved = dest_3d;
    span_target() {
        for (int y = 0; y < 200; y++) mul320[y] = 320u * static_cast<unsigned>(y);
        calc_lightmap();
        uint32_t seed = 7;
        for (unsigned char& t : texture) t = static_cast<unsigned char>(next(seed) >> 24);
        for (size_t i = 0; i < frame.size(); i++) frame[i] = static_cast<unsigned char>(i * 31);
        obj.texture = texture.data();
        obj.texwidth = 256, obj.texheight = 64, obj.texwidthbits = 8, obj.texheightbits = 6;
        obj.envmap = texture.data();   // the environment fillers read the same texels
        obj.envwidth = 256, obj.envheight = 64, obj.envwidthbits = 8, obj.envheightbits = 6;
        dest_3d = frame.data();
    }
    ~span_target() { dest_3d = saved; }
};

// Rows of the span table that reach each case of a filler: ends in one column, spans
// of 1 to 12 columns anywhere along the row (first and last column included), spans
// that start left of the screen and end at or left of column 0 or just past it, spans
// cut at 319, ends far outside the 16.16 range and ends given in the wrong order; the
// attributes run from the middle of the lightmap to both clamps, and to values that
// wrap the brightness and the texture coordinates.
std::vector<TSCAN> span_cases() {
    std::vector<TSCAN> rows;
    uint32_t seed = 1;
    auto attrs = [&](TSCAN& s) {
        const uint32_t kind = next(seed) >> 29;
        auto pick = [&](int lo, int hi) { return lo + static_cast<int>((next(seed) >> 8) % static_cast<uint32_t>(hi - lo + 1)); };
        s.lu = static_cast<int>(next(seed)), s.ru = static_cast<int>(next(seed));
        s.lv = static_cast<int>(next(seed)), s.rv = static_cast<int>(next(seed));
        if (kind < 3) {   // texels near each other, as a small triangle has them
            s.lu = pick(0, 255) << 16, s.ru = s.lu + pick(-8 << 16, 8 << 16);
            s.lv = pick(0, 63) << 16, s.rv = s.lv + pick(-8 << 16, 8 << 16);
        }
        s.lgouraud_lum = pick(0, 255) << 16, s.rgouraud_lum = pick(0, 255) << 16;
        if (kind == 5) s.lgouraud_lum = static_cast<int>(next(seed)), s.rgouraud_lum = static_cast<int>(next(seed));
        if (kind == 6) s.lgouraud_lum = INT_MIN, s.rgouraud_lum = INT_MAX, s.lu = INT_MAX, s.ru = INT_MIN;
        s.lenvu = s.lu, s.renvu = s.ru, s.lenvv = s.lv, s.renvv = s.rv;
    };
    for (int k = 0; k < 3000; k++) {
        TSCAN s{};
        const int len = static_cast<int>(next(seed) >> 16) % 13;
        const int x = static_cast<int>(next(seed) >> 16) % 340 - 10;
        s.lx = x * 65536 + static_cast<int>(next(seed) >> 16);
        s.rx = wrap_add(s.lx, len * 65536 + static_cast<int>(next(seed) >> 20) - 2048);
        attrs(s);
        rows.push_back(s);
    }
    const int ends[][2] = {{-10 << 16, 0},          {-10 << 16, 1 << 16},      {-10 << 16, -1 << 16},
                           {0, 0},                   {319 << 16, 319 << 16},    {318 << 16, 319 << 16},
                           {300 << 16, 400 << 16},   {-40 << 16, 400 << 16},    {0, 319 << 16},
                           {316 << 16, 319 << 16},   {313 << 16, 319 << 16},    {5 << 16, 3 << 16},
                           {INT_MIN, INT_MAX},       {-0x7FFFFFFF, 0x13FFFFF},  {0x13FFFFF, INT_MAX},
                           {INT_MIN, INT_MIN + 5},   {319 << 16, 320 << 16},    {(7 << 16) + 3, (8 << 16) - 1}};
    for (auto& e : ends)
        for (int k = 0; k < 6; k++) {
            TSCAN s{};
            s.lx = e[0], s.rx = e[1];
            attrs(s);
            rows.push_back(s);
        }
    return rows;
}

// The span fillers that have instruction-set paths, with their row loops.
struct span_filler {
    const char* name;
    std::vector<const char*> (*paths)();
    bool (*select)(const char*);
    const char* (*current)();
    void (*row)(int y, TOBJECT* obj);
    void (*rows)(int miny, int maxy, TOBJECT* obj);
};

const span_filler span_fillers[] = {
    {"textured Gouraud", dis_linea_texture_gouraud_paths, dis_linea_texture_gouraud_path_select,
     dis_linea_texture_gouraud_path_current, dis_linea_texture_gouraud, dis_linee_texture_gouraud},
    {"environment", dis_linea_env_paths, dis_linea_env_path_select, dis_linea_env_path_current, dis_linea_env,
     dis_linee_env},
};

}  // namespace

// Every path of each filler paints the plain loop's bytes, row by row and over whole
// triangles' rows, on every row of the screen (the first and the last included, where
// the blue plane ends at the block's last byte).
TEST(EnginePaths, EverySpanPathGivesThePlainBytes) {
    const std::vector<TSCAN> rows = span_cases();
    for (const span_filler& f : span_fillers) {
        SCOPED_TRACE(f.name);
        const std::vector<const char*> paths = f.paths();
        ASSERT_FALSE(paths.empty());
        EXPECT_STREQ(paths.front(), "plain");
        EXPECT_STREQ(f.current(), paths.back());   // the best path is the default
        EXPECT_FALSE(f.select("no-such-path"));
        for (const char* path : paths) {
            if (std::string(path) == "plain") continue;
            span_target want, got;
            for (size_t k = 0; k < rows.size(); k++) {
                const int y = static_cast<int>(k % 200);
                scan[y] = rows[k];
                ASSERT_TRUE(f.select("plain"));
                dest_3d = want.frame.data();
                f.row(y, &want.obj);
                ASSERT_TRUE(f.select(path));
                dest_3d = got.frame.data();
                f.row(y, &got.obj);
                if (got.frame != want.frame) {
                    const auto at = std::mismatch(got.frame.begin(), got.frame.end(), want.frame.begin());
                    FAIL() << path << " row case " << k << " (lx " << rows[k].lx << ", rx " << rows[k].rx
                           << ") at byte " << (at.first - got.frame.begin()) << ": " << int(*at.first) << " not "
                           << int(*at.second);
                }
            }
            // Whole tables at once, through the drawer's row loop: rows whose left end
            // lies at 320 or beyond are left alone.
            for (size_t k = 0; k + 200 <= rows.size(); k += 200) {
                for (int y = 0; y < 200; y++) scan[y] = rows[k + static_cast<size_t>(y)];
                scan[7].lx = 0x1400000, scan[8].lx = 0x7FFFFFFF;
                ASSERT_TRUE(f.select("plain"));
                dest_3d = want.frame.data();
                f.rows(0, 199, &want.obj);
                ASSERT_TRUE(f.select(path));
                dest_3d = got.frame.data();
                f.rows(0, 199, &got.obj);
                ASSERT_TRUE(got.frame == want.frame) << path << " table from case " << k;
            }
        }
        f.select(paths.back());
    }
}

// Every form of the depth sort leaves the triangles in the plain quicksort's order,
// ties included: keys from narrow ranges (every pattern of a few entries comes up),
// wrapped and extreme keys, whole objects and ranges that start inside the array.
TEST(EnginePaths, DepthSortsGiveThePlainQuicksortsOrder) {
    const std::vector<const char*> paths = qsort_triangoli_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(qsort_triangoli_path_current(), paths.back());   // the best form is the default
    EXPECT_FALSE(qsort_triangoli_path_select("no-such-path"));
    uint32_t seed = 9;
    std::vector<std::vector<TTRIA>> cases;
    const int spreads[] = {1, 2, 3, 4, 5, 8, 40, 1 << 30};
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 9, 12, 17, 33, 100, 2574})
        for (int spread : spreads) {
            std::vector<TTRIA> t(static_cast<size_t>(n));
            for (int k = 0; k < n; k++) {
                t[static_cast<size_t>(k)] = TTRIA{k, k + 1, k + 2, k, 0, 0, 0};   // v1 tags the entry
                const uint32_t r = next(seed);
                t[static_cast<size_t>(k)].zmedio = static_cast<int>((r >> 8) % static_cast<uint32_t>(spread)) - spread / 2;
                if ((r & 255) == 0) t[static_cast<size_t>(k)].zmedio = (r & 256) ? INT_MIN : INT_MAX;
            }
            cases.push_back(t);
        }
    // Every arrangement of the keys 0..n-1 in n entries, for n up to 6: each pattern of
    // equal and unequal keys a short range can have.
    for (int n = 2; n <= 6; n++) {
        int count = 1;
        for (int k = 0; k < n; k++) count *= n;
        for (int c = 0; c < count; c++) {
            std::vector<TTRIA> t(static_cast<size_t>(n));
            for (int k = 0, rest = c; k < n; k++, rest /= n) t[static_cast<size_t>(k)] = TTRIA{k, 0, 0, 0, 0, 0, rest % n};
            cases.push_back(t);
        }
    }
    for (const char* path : paths) {
        if (std::string(path) == "plain") continue;
        for (size_t c = 0; c < cases.size(); c++) {
            const int n = static_cast<int>(cases[c].size());
            const int starts[] = {0, n / 3};
            for (int lo : starts) {
                std::vector<TTRIA> want = cases[c], got = cases[c];
                TOBJECT obj{};
                obj.num_tria = n;
                ASSERT_TRUE(qsort_triangoli_path_select("plain"));
                obj.tria = want.data();
                qsort_triangoli(lo, n - 1, &obj);
                ASSERT_TRUE(qsort_triangoli_path_select(path));
                obj.tria = got.data();
                qsort_triangoli(lo, n - 1, &obj);
                for (int k = 0; k < n; k++)
                    ASSERT_EQ(got[static_cast<size_t>(k)].v1, want[static_cast<size_t>(k)].v1)
                        << path << " case " << c << " (" << n << " entries from " << lo << ") at " << k;
                if (n > 0) {
                    ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(TTRIA)), 0);
                }
            }
        }
    }
    qsort_triangoli_path_select(paths.back());
}

// Every projection path gives the plain one's screen positions, depths, brightness and
// environment texels: vertices anywhere (products that wrap, a vertex at the camera so
// that zt is 0, points on both sides of it), counts that leave every tail of a vector,
// every object angle family and both shading flags.
TEST(EnginePaths, ProjectionPathsGiveThePlainValues) {
    const std::vector<const char*> paths = convert_vertex3d_to_vertex2d_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(convert_vertex3d_to_vertex2d_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(convert_vertex3d_to_vertex2d_path_select("no-such-path"));
    precalc_sinn_coss();
    const int saved_sort = rt_sort_type;
    rt_sort_type = 1;
    uint32_t seed = 21;
    auto pick = [&](int lo, int hi) {   // lo..hi, in unsigned arithmetic since the range may pass INT_MAX
        const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
        return static_cast<int>(static_cast<uint32_t>(lo) + next(seed) % span);
    };
    for (const char* path : paths) {
        if (std::string(path) == "plain") continue;
        for (int round = 0; round < 120; round++) {
            const int n = round % 20 + (round >= 100 ? 1289 : 0);
            const int range = round % 3 == 0 ? 1 << 30 : round % 3 == 1 ? 3000 : 40;
            std::vector<TVERTEX3D> v3(static_cast<size_t>(n));
            for (TVERTEX3D& v : v3) {
                v.x = pick(-range, range), v.y = pick(-range, range), v.z = pick(-range, range);
                v.nx = pick(-range, range), v.ny = pick(-range, range), v.nz = pick(-range, range);
                v.modulo_normale = pick(1, round % 2 ? 40 : 1 << 20);
                v.envu = v.envv = 77;
            }
            TCAMERA cam{};
            cam.x0 = pick(-500, 500), cam.y0 = pick(-500, 500), cam.z0 = pick(-3000, 3000);
            cam.rx0 = pick(0, 359), cam.ry0 = pick(0, 359), cam.rz0 = pick(0, 359);
            TOBJECT obj{};
            obj.num_vertex = n;
            obj.rx0 = round % 5 == 0 ? 0 : pick(0, 359), obj.ry0 = pick(0, 359), obj.rz0 = pick(0, 359);
            obj.x0 = pick(-100, 100), obj.y0 = pick(-100, 100), obj.z0 = pick(-100, 100);
            if (n > 3) {   // one vertex at the camera, one just in front, one just behind
                v3[1] = TVERTEX3D{0, 0, 0, 1, 1, 1, 1, 0, 0};
                obj.rx0 = obj.ry0 = obj.rz0 = 0, obj.x0 = cam.x0, obj.y0 = cam.y0, obj.z0 = cam.z0;
                v3[2].x = v3[2].y = 3, v3[2].z = -1, v3[3].x = -5, v3[3].z = 1;
            }
            obj.rt_gouraud = round % 4 != 3;
            obj.rt_env = round % 4 >= 2;
            obj.envwidth = 128, obj.envheight = 64, obj.envwidthbits = 7, obj.envheightbits = 6;
            std::vector<TTRIA> tria;
            for (int t = 0; t + 2 < n; t++) tria.push_back(TTRIA{t, t + 1, t + 2, 0, 0, 0, 0});
            obj.tria = tria.data(), obj.num_tria = static_cast<int>(tria.size());
            std::vector<TVERTEX3D> want3 = v3, got3 = v3;
            std::vector<TVERTEX2D> want2(static_cast<size_t>(n), TVERTEX2D{9, 9, 9, 9}), got2 = want2;
            std::vector<TTRIA> want_t = tria;
            ASSERT_TRUE(convert_vertex3d_to_vertex2d_path_select("plain"));
            obj.vertex3d = want3.data(), obj.vertex2d = want2.data(), obj.tria = want_t.data();
            convert_vertex3d_to_vertex2d(&obj, cam);
            ASSERT_TRUE(convert_vertex3d_to_vertex2d_path_select(path));
            obj.vertex3d = got3.data(), obj.vertex2d = got2.data(), obj.tria = tria.data();
            convert_vertex3d_to_vertex2d(&obj, cam);
            for (int j = 0; j < n; j++) {
                const TVERTEX2D &w = want2[static_cast<size_t>(j)], &g = got2[static_cast<size_t>(j)];
                ASSERT_TRUE(w.x == g.x && w.y == g.y && w.zdist == g.zdist && w.gouraud_lum == g.gouraud_lum)
                    << path << " round " << round << " vertex " << j << ": " << g.x << "," << g.y << "," << g.zdist << ","
                    << g.gouraud_lum << " not " << w.x << "," << w.y << "," << w.zdist << "," << w.gouraud_lum;
                ASSERT_EQ(got3[static_cast<size_t>(j)].envu, want3[static_cast<size_t>(j)].envu) << path << " round " << round;
                ASSERT_EQ(got3[static_cast<size_t>(j)].envv, want3[static_cast<size_t>(j)].envv) << path << " round " << round;
            }
            for (size_t t = 0; t < tria.size(); t++) ASSERT_EQ(tria[t].zmedio, want_t[t].zmedio) << path << " round " << round;
        }
    }
    rt_sort_type = saved_sort;
    convert_vertex3d_to_vertex2d_path_select(paths.back());
}

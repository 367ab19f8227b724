// Triangle ordering, culling, edge walking and span filling on tiny rasters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "main/shared_tables.h"

namespace {

// A planar frame, the engine tables and an object whose projected corners the test
// places directly.
struct raster : ::testing::Test {
    std::vector<unsigned char> frame = std::vector<unsigned char>(192000, 0);
    std::vector<unsigned char> texture;
    TVERTEX3D v3[8] = {};
    TVERTEX2D v2[8] = {};
    TVXVERTEX vx[8] = {};
    TTRIA tria[8] = {};
    TOBJECT obj{};
    void SetUp() override {
        for (int y = 0; y < 200; y++) mul320[y] = 320u * static_cast<unsigned>(y);
        calc_lightmap();
        dest_3d = frame.data();
        obj.vertex3d = v3, obj.vertex2d = v2, obj.vxvertex = vx, obj.tria = tria;
        obj.num_vertex = 8;
        // 256x2 texture: texel (x, y) = (x, y, 200).
        texture.assign(256 * 2 * 4, 0);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 256; x++) {
                unsigned char* t = &texture[(y * 256 + x) * 4];
                t[0] = static_cast<unsigned char>(x), t[1] = static_cast<unsigned char>(y), t[2] = 200;
            }
        obj.texture = texture.data();
        obj.texwidth = 256, obj.texheight = 2, obj.texwidthbits = 8, obj.texheightbits = 1;
    }
    void corner(int i, int x, int y) { v2[i].x = x, v2[i].y = y; }
    unsigned char r(int x, int y) const { return frame[320 * y + x]; }
    unsigned char g(int x, int y) const { return frame[64000 + 320 * y + x]; }
    unsigned char b(int x, int y) const { return frame[128000 + 320 * y + x]; }
    void reset_row(int y) { scan[y].lx = 0x7FFFFFFF, scan[y].rx = -0x7FFFFFFF; }
};

using EngineRaster = raster;

}  // namespace

TEST_F(EngineRaster, BackFacesAndDegenerateTrianglesAreCulled) {
    corner(0, 0, 0), corner(1, 10, 0), corner(2, 10, 10), corner(3, 5, 5), corner(4, 20, 20);
    tria[0] = {0, 1, 2, 0, 0, 0, 0};
    tria[1] = {0, 2, 1, 0, 0, 0, 0};
    tria[2] = {0, 3, 4, 0, 0, 0, 0};
    EXPECT_EQ(da_disegnare(0, &obj), 1);
    EXPECT_EQ(da_disegnare(1, &obj), 0);
    EXPECT_EQ(da_disegnare(2, &obj), 0);
}

TEST_F(EngineRaster, RenderTypeTableAndItsFallThrough) {
    interpola_lato = nullptr, dis_linea = nullptr;
    TOBJECT o{};
    o.rt_gouraud = 1;   // Gouraud without texture: no row, pointers stay null
    new_render_type(&o);
    EXPECT_EQ(dis_linea, nullptr);
    o = TOBJECT{};
    o.rt_texture = 1;
    new_render_type(&o);
    EXPECT_EQ(dis_linea, dis_linea_texture);
    EXPECT_EQ(interpola_lato, interpola_lato_texture);
    rt_zbuf = 1;
    new_render_type(&o);
    EXPECT_EQ(dis_linea, dis_linea_texture_zbuf);
    EXPECT_EQ(interpola_lato, interpola_lato_texture_zbuf);
    rt_zbuf = 0;
    struct { int t, e, g, d; dis_linea_fn expect; } rows[] = {
        {1, 0, 1, 0, dis_linea_texture_gouraud}, {1, 1, 0, 0, dis_linea_texture_env},
        {0, 1, 0, 0, dis_linea_env},             {1, 0, 0, 1, dis_linea_env},   // depth: keeps the previous pair
        {0, 1, 1, 0, dis_linea_env},             {0, 0, 0, 0, dis_linea_env},
        {1, 0, 0, 0, dis_linea_texture},
    };
    for (auto& row : rows) {
        o = TOBJECT{};
        o.rt_texture = row.t, o.rt_env = row.e, o.rt_gouraud = row.g, o.rt_depth = row.d;
        new_render_type(&o);
        EXPECT_EQ(dis_linea, row.expect) << row.t << row.e << row.g << row.d;
    }
}

TEST_F(EngineRaster, DrawingBeforeAnyRenderTypeSkipsTheObject) {
    interpola_lato = nullptr, dis_linea = nullptr;
    corner(0, 0, 0), corner(1, 10, 0), corner(2, 10, 10);
    tria[0] = {0, 1, 2, 0, 0, 0, 0};
    obj.num_tria = 1;
    dis_all_tria(&obj);
    EXPECT_EQ(r(9, 5), 0);
}

namespace {
std::vector<int> drawn;
void record_edge(int, int, int, int, TOBJECT* obj) { drawn.push_back(obj->tria[0].zmedio); }
void record_span(int, TOBJECT*) {}
}  // namespace

TEST_F(EngineRaster, SortsDrawFarthestFirst) {
    // Each triangle is recognised by its key: record_edge runs three times per triangle.
    corner(0, 0, 0), corner(1, 10, 0), corner(2, 10, 10);
    auto run = [&](int sort, std::vector<int> keys) {
        for (size_t i = 0; i < keys.size(); i++) tria[i] = {0, 1, 2, 0, 0, 0, keys[i]};
        obj.num_tria = static_cast<int>(keys.size());
        if (sort == 1) qsort_triangoli(0, obj.num_tria - 1, &obj);
        if (sort == 2) radixsort_triangoli(&obj);
        std::vector<int> order;
        for (int t = obj.num_tria - 1; t >= 0; t--) order.push_back(tria[t].zmedio);
        return order;
    };
    EXPECT_EQ(run(1, {30, 10, 20}), (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(run(2, {30, 10, 20}), (std::vector<int>{30, 20, 10}));
    // Wrapped (negative) keys: nearest for the quicksort, farthest for the radix sort.
    EXPECT_EQ(run(1, {5, -7, 300}), (std::vector<int>{300, 5, -7}));
    EXPECT_EQ(run(2, {5, -7, 300}), (std::vector<int>{-7, 300, 5}));
    EXPECT_EQ(run(2, {0x100, 0x1, 0x10000, 0x1000000}), (std::vector<int>{0x1000000, 0x10000, 0x100, 0x1}));

    // dis_all_tria visits from the last entry down while rt_zbuf is 0.
    tria[0] = {0, 1, 2, 0, 0, 0, 10};
    obj.num_tria = 1;
    interpola_lato = record_edge, dis_linea = record_span;
    drawn.clear();
    FORCE2SIDED = 0;
    dis_all_tria(&obj);
    EXPECT_EQ(drawn.size(), 3u);
    tria[0] = {0, 2, 1, 0, 0, 0, 10};   // now a back face
    drawn.clear();
    dis_all_tria(&obj);
    EXPECT_TRUE(drawn.empty());
    FORCE2SIDED = 1;
    dis_all_tria(&obj);
    EXPECT_EQ(drawn.size(), 3u);
    FORCE2SIDED = 0;
    // Empty object: nothing to sort.
    obj.num_tria = 0;
    qsort_triangoli(0, -1, &obj);
    radixsort_triangoli(&obj);
}

TEST_F(EngineRaster, EdgeWalk) {
    // Horizontal edge: nothing written.
    corner(0, 3, 50), corner(1, 90, 50);
    reset_row(50);
    interpola_lato_texture(0, 1, 0, 1, &obj);
    EXPECT_EQ(scan[50].lx, 0x7FFFFFFF);
    EXPECT_EQ(scan[50].rx, -0x7FFFFFFF);

    // 0 to 1 over 3 rows: aumx 21845, the bottom row reaches 65535 and both ends are written.
    corner(0, 0, 10), corner(1, 1, 13);
    for (int y = 10; y <= 13; y++) reset_row(y);
    interpola_lato_texture(1, 0, 1, 0, &obj);   // listed bottom first: still walked top down
    EXPECT_EQ(scan[10].lx, 0);
    EXPECT_EQ(scan[11].lx, 21845);
    EXPECT_EQ(scan[13].lx, 65535);
    EXPECT_EQ(scan[13].rx, 65535);

    // Crossing row 0: values at row 0 are those of the walk from the top corner.
    corner(0, 0, -10), corner(1, 100, 90);
    vx[0] = {0, 0}, vx[1] = {65536, 0};
    scan[199].lx = 1234;
    for (int y = 0; y < 200; y++) reset_row(y);
    interpola_lato_texture(0, 1, 0, 1, &obj);
    EXPECT_EQ(scan[0].lx, 10 * 65536);
    EXPECT_EQ(scan[0].lu, 10 * ((65536 << 8) / 100));
    EXPECT_EQ(scan[90].lx, 100 * 65536);
    EXPECT_EQ(scan[91].lx, 0x7FFFFFFF);

    // Wholly below the screen: nothing; clipped at 199.
    corner(0, 0, 150), corner(1, 0, 400);
    reset_row(199);
    interpola_lato_texture(0, 1, 0, 1, &obj);
    EXPECT_EQ(scan[199].lx, 0);
    corner(0, 0, 250), corner(1, 0, 400);
    reset_row(199);
    interpola_lato_texture(0, 1, 0, 1, &obj);
    EXPECT_EQ(scan[199].lx, 0x7FFFFFFF);
}

TEST_F(EngineRaster, ApexRowHasBothEndsAtOneColumnAndDrawsNothing) {
    corner(0, 50, 20), corner(1, 80, 40), corner(2, 20, 40);
    tria[0] = {0, 1, 2, 0, 1, 2, 0};
    new_render_type(&obj);
    obj.rt_texture = 1;
    new_render_type(&obj);
    dis_tria(0, &obj);
    EXPECT_EQ(scan[20].lx, scan[20].rx);
    EXPECT_EQ(b(50, 20), 0);
    EXPECT_EQ(b(50, 30), 200);
    EXPECT_EQ(b(50, 41), 0);
    // All three corners on one row: the row keeps its reset values.
    corner(0, 10, 60), corner(1, 40, 60), corner(2, 90, 60);
    dis_tria(0, &obj);
    EXPECT_EQ(scan[60].lx, 0x7FFFFFFF);
    EXPECT_EQ(b(40, 60), 0);
}

TEST_F(EngineRaster, TextureSpanClipsAndWraps) {
    // One column: empty.
    scan[5] = TSCAN{};
    scan[5].lx = 7 << 16, scan[5].rx = (7 << 16) + 65535;
    dis_linea_texture(5, &obj);
    EXPECT_EQ(b(7, 5), 0);

    // From column -10 to 1: columns 0 and 1 drawn with u advanced 10 whole steps.
    scan[6] = TSCAN{};
    scan[6].lx = -10 << 16, scan[6].rx = 1 << 16;
    scan[6].lu = 0, scan[6].ru = 11 * 3 << 16;   // 3 texels per column
    dis_linea_texture(6, &obj);
    EXPECT_EQ(r(0, 6), 30);
    EXPECT_EQ(r(1, 6), 33);
    EXPECT_EQ(b(2, 6), 0);
    // Ending in column 0: nothing.
    scan[7] = scan[6];
    scan[7].rx = 0;
    dis_linea_texture(7, &obj);
    EXPECT_EQ(b(0, 7), 0);

    // Past column 319: cut at 319 with the whole span's increments; u wraps at 256.
    scan[8] = TSCAN{};
    scan[8].lx = 300 << 16, scan[8].rx = 400 << 16;
    scan[8].lu = 250 << 16, scan[8].ru = 350 << 16;
    scan[8].lv = 3 << 16, scan[8].rv = 3 << 16;   // row 3 wraps to row 1
    dis_linea_texture(8, &obj);
    EXPECT_EQ(r(300, 8), 250);
    EXPECT_EQ(r(306, 8), 0);   // u = 256 texels reads column 0
    EXPECT_EQ(r(319, 8), 13);
    EXPECT_EQ(g(319, 8), 1);
    EXPECT_EQ(r(0, 9), 0);     // nothing spilled onto the next row

    // u = 256.5 texels reads column 0; negative coordinates wrap too.
    scan[9] = TSCAN{};
    scan[9].lx = 0, scan[9].rx = 2 << 16;
    scan[9].lu = (256 << 16) + 32768, scan[9].ru = scan[9].lu;
    scan[9].lv = -1 << 16, scan[9].rv = -1 << 16;
    dis_linea_texture(9, &obj);
    EXPECT_EQ(r(0, 9), 0);
    EXPECT_EQ(g(0, 9), 1);
    EXPECT_EQ(b(0, 9), 200);
}

TEST_F(EngineRaster, HugeEndsNeverWriteOutsideTheRow) {
    const int ends[][2] = {{INT32_MIN, INT32_MAX}, {-0x7FFFFFFF, 0x13FFFFF}, {0x13FFFFF, INT32_MAX}, {INT32_MIN, INT32_MIN + 5}};
    for (auto& e : ends) {
        std::fill(frame.begin(), frame.end(), 0);
        scan[100] = TSCAN{};
        scan[100].lx = e[0], scan[100].rx = e[1];
        scan[100].lu = INT32_MIN, scan[100].ru = INT32_MAX;
        scan[100].lgouraud_lum = INT32_MIN, scan[100].rgouraud_lum = INT32_MAX;
        for (auto fill : {dis_linea_texture, dis_linea_texture_gouraud}) fill(100, &obj);
        for (int p = 0; p < 3; p++)
            for (int i = 0; i < 64000; i++)
                if (i / 320 != 100) {
                    ASSERT_EQ(frame[p * 64000 + i], 0) << e[0] << " " << e[1];
                }
    }
    // Projected corners far beyond the 16.16 range: the triangle is dropped, not smeared.
    corner(0, -2000000000, -5), corner(1, 2000000000, 300), corner(2, 5, 100);
    tria[0] = {0, 1, 2, 0, 1, 2, 0};
    obj.rt_texture = 1;
    new_render_type(&obj);
    std::fill(frame.begin(), frame.end(), 0);
    dis_tria(0, &obj);
    for (unsigned char c : frame) ASSERT_EQ(c, 0);
}

TEST_F(EngineRaster, GouraudAndEnvironmentSpans) {
    struct { int lum; int texel, expect; } rows[] = {{128, 200, 200}, {255, 200, 255}, {0, 100, 0}, {200, 10, 82}};
    for (auto& row : rows) {
        texture[0] = static_cast<unsigned char>(row.texel);
        scan[20] = TSCAN{};
        scan[20].lx = 0, scan[20].rx = 4 << 16;
        scan[20].lgouraud_lum = scan[20].rgouraud_lum = row.lum << 16;
        dis_linea_texture_gouraud(20, &obj);
        EXPECT_EQ(r(2, 20), row.expect) << row.lum << " " << row.texel;
    }
    texture[0] = 0;

    // Neutral environment texel 128 leaves the texture unchanged; env alone copies it.
    std::vector<unsigned char> env(4 * 4 * 4, 128);
    env[(1 * 4 + 2) * 4 + 0] = 10, env[(1 * 4 + 2) * 4 + 1] = 20, env[(1 * 4 + 2) * 4 + 2] = 30;
    obj.envmap = env.data();
    obj.envwidth = obj.envheight = 4, obj.envwidthbits = obj.envheightbits = 2;
    scan[30] = TSCAN{};
    scan[30].lx = 0, scan[30].rx = 10 << 16;
    scan[30].lu = scan[30].ru = 7 << 16;
    dis_linea_texture_env(30, &obj);
    EXPECT_EQ(r(5, 30), 7);
    EXPECT_EQ(b(5, 30), 200);
    scan[31] = scan[30];
    scan[31].lenvu = scan[31].renvu = 6 << 16;   // wraps to column 2
    scan[31].lenvv = scan[31].renvv = 1 << 16;
    dis_linea_env(31, &obj);
    EXPECT_EQ(r(3, 31), 10);
    EXPECT_EQ(g(3, 31), 20);
    EXPECT_EQ(b(3, 31), 30);
}

TEST_F(EngineRaster, DepthBufferedSpanDrawsOnlyNearer) {
    std::vector<int> z(64000, 0);
    int* saved = zbuffer;
    zbuffer = z.data();
    z[320 * 40 + 1] = 5, z[320 * 40 + 2] = 500;
    scan[40] = TSCAN{};
    scan[40].lx = 0, scan[40].rx = 3 << 16;
    scan[40].lzdist = 100, scan[40].rzdist = 100;
    dis_linea_texture_zbuf(40, &obj);
    EXPECT_EQ(b(1, 40), 0);
    EXPECT_EQ(z[320 * 40 + 1], 5);
    EXPECT_EQ(b(2, 40), 200);
    EXPECT_EQ(z[320 * 40 + 2], 100);
    EXPECT_EQ(b(0, 40), 0);   // 100 is not smaller than 0
    zbuffer = saved;
}

TEST_F(EngineRaster, EqualKeysKeepTheOrderOfTheMiddlePivotQuicksort) {
    // Which of two triangles at one depth is painted last follows the exact partition
    // steps, not a stable order. v1 tags each record's original position.
    struct { std::vector<int> keys; std::vector<int> sorted_tags; } rows[] = {
        {{5, 5, 5}, {2, 1, 0}},
        {{7, 7, 7, 7}, {2, 3, 0, 1}},
        {{2, 1, 2, 1}, {3, 1, 0, 2}},
        {{3, 3, 1, 3}, {2, 3, 0, 1}},
    };
    for (auto& row : rows) {
        const int n = static_cast<int>(row.keys.size());
        for (int i = 0; i < n; i++) tria[i] = {i, 0, 0, 0, 0, 0, row.keys[static_cast<size_t>(i)]};
        obj.num_tria = n;
        qsort_triangoli(0, n - 1, &obj);
        std::vector<int> tags;
        for (int i = 0; i < n; i++) tags.push_back(tria[i].v1);
        EXPECT_EQ(tags, row.sorted_tags) << ::testing::PrintToString(row.keys);
    }
}

TEST_F(EngineRaster, EdgesCrossingARowAtOneXKeepTheFirstEdgesEnds) {
    // The span-end tests are strict: a later edge at the same x changes neither end.
    corner(0, 10, 40), corner(1, 10, 60), corner(2, 10, 45), corner(3, 10, 55);
    vx[0] = {0, 0}, vx[1] = {0, 0}, vx[2] = {65536 / 2, 65536}, vx[3] = {65536 / 2, 65536};
    reset_row(50);
    interpola_lato_texture(0, 1, 0, 1, &obj);
    interpola_lato_texture(2, 3, 2, 3, &obj);
    EXPECT_EQ(scan[50].lx, 10 << 16);
    EXPECT_EQ(scan[50].rx, 10 << 16);
    EXPECT_EQ(scan[50].lu, 0);
    EXPECT_EQ(scan[50].ru, 0);
    EXPECT_EQ(scan[50].lv, 0);
    EXPECT_EQ(scan[50].rv, 0);
}

namespace {
std::vector<int> spans_called;
void record_row(int y, TOBJECT*) { spans_called.push_back(y); }
}  // namespace

TEST_F(EngineRaster, RowsWhoseLeftEndIsAt320OrBeyondAreNotFilled) {
    // The drawer hands a row to the filler only while lx <= 0x13FFFFF (left of 320.0);
    // rows no edge reached keep 0x7FFFFFFF and are skipped too.
    corner(0, 0, 70), corner(1, 10, 70), corner(2, 10, 73);
    tria[0] = {0, 1, 2, 0, 0, 0, 0};
    dis_linea = record_row;
    spans_called.clear();
    // In place of the edges: the rows' left ends, set after the drawer's reset.
    interpola_lato = [](int, int, int, int, TOBJECT*) {
        scan[70].lx = 0x13FFFFF, scan[71].lx = 0x1400000, scan[72].lx = -5 << 16;
    };
    dis_tria(0, &obj);
    EXPECT_EQ(spans_called, (std::vector<int>{70, 72}));
}

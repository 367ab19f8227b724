// The three generated scenes, read by the engine's own readers: the objects, flags and
// shapes that the boat, logo and face-morph scenes need, and that the meshes show up
// where those scenes put their cameras.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "engine3d/archive.h"
#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "engine3d/script.h"

namespace {

TUNIVERSE univ;

void load(const char* dat, const char* os) {
    ASSERT_EQ(chdir(QUILLON_DATA_DIR), 0);
    azzera_universo(&univ);
    std::strcpy(univ.nomefiledat, dat);
    carica_risorse(&univ);
    std::strcpy(univ.nomefileos, os);
    carica_oggetti_scena(&univ);
    init_universe(&univ);
}

void within_limits(const TOBJECT& o) {
    EXPECT_GT(o.num_vertex, 0) << o.nome;
    EXPECT_LE(o.num_vertex, max_object_vertices) << o.nome;
    EXPECT_LE(o.num_tria, max_radix_triangles) << o.nome;
    for (int t = 0; t < o.num_tria; ++t) {
        const TTRIA& tr = o.tria[t];
        for (int v : {tr.v1, tr.v2, tr.v3}) ASSERT_TRUE(v >= 0 && v < o.num_vertex) << o.nome << " triangle " << t;
        if (o.rt_texture) {
            for (int v : {tr.txv1, tr.txv2, tr.txv3}) ASSERT_TRUE(v >= 0 && v < o.num_vxvertex) << o.nome << " triangle " << t;
        }
    }
}

// Projects the object as a scene would and counts front-facing triangles and corners
// that land on the screen.
struct projection_stats {
    int front = 0, on_screen = 0;
    int top = 200, bottom = -1;   // the rows the vertices reach
};

projection_stats project(TOBJECT obj, int rx, int ry, int rz, int cam_y, int cam_z) {
    obj.x0 = 0;
    obj.y0 = 0;
    obj.z0 = 10;
    obj.rx0 = rx;
    obj.ry0 = ry;
    obj.rz0 = rz;
    TCAMERA cam = univ.camera;
    cam.x0 = 0;
    cam.y0 = cam_y;
    cam.z0 = cam_z;
    convert_vertex3d_to_vertex2d(&obj, cam);
    projection_stats s;
    for (int t = 0; t < obj.num_tria; ++t) s.front += da_disegnare(t, &obj);
    for (int v = 0; v < obj.num_vertex; ++v) {
        s.on_screen += obj.vertex2d[v].x >= 0 && obj.vertex2d[v].x < 320 && obj.vertex2d[v].y >= 0 && obj.vertex2d[v].y < 200;
        s.top = std::min(s.top, static_cast<int>(obj.vertex2d[v].y));
        s.bottom = std::max(s.bottom, static_cast<int>(obj.vertex2d[v].y));
    }
    return s;
}

class GeneratedScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_3qbx_engine(); }
};

TEST_F(GeneratedScene, BoatIsOneTexturedObjectWithItsWakeAtTheStern) {
    load("BARCA.DAT", "BARCA.OS");
    ASSERT_GE(univ.num_object, 1);
    TOBJECT& boat = univ.oggetti[0];
    within_limits(boat);
    EXPECT_EQ(boat.rt_texture, 1);
    ASSERT_NE(boat.texture, nullptr);
    new_render_type(&boat);
    EXPECT_EQ(dis_linea, &dis_linea_texture);
    // The wake vertex is the rearmost point of the hull (model -z is aft), low down.
    const TVERTEX3D& wake = boat.vertex3d[(8 * boat.num_vertex) / 10];
    int min_z = wake.z, min_y = wake.y, max_y = wake.y;
    for (int v = 0; v < boat.num_vertex; ++v) {
        min_z = std::min(min_z, boat.vertex3d[v].z);
        min_y = std::min(min_y, boat.vertex3d[v].y);
        max_y = std::max(max_y, boat.vertex3d[v].y);
    }
    EXPECT_EQ(wake.z, min_z);
    EXPECT_LT(wake.y - min_y, (max_y - min_y) / 4);
    // Seen from the scene's camera the whole boat fits on the screen near the centre.
    const projection_stats s = project(boat, 270, 180, 180, 0, 12300);
    EXPECT_EQ(s.on_screen, boat.num_vertex);
    // Along the screen's height it spans some 120 rows at the nearest point of its
    // course: a smaller boat read as a small crude shape lost under the leaves.
    EXPECT_GT(s.bottom - s.top, 105);
}

TEST_F(GeneratedScene, LogoIsEnvironmentMappedAndFacesTheCameraInItsFinalPose) {
    load("LOGO.DAT", "LOGO.OS");
    ASSERT_GE(univ.num_object, 1);
    TOBJECT& logo = univ.oggetti[0];
    within_limits(logo);
    EXPECT_EQ(logo.rt_env, 1);
    EXPECT_EQ(logo.rt_gouraud, 0);
    EXPECT_EQ(logo.rt_depth, 0);
    TOBJECT alias = logo;
    alias.rt_env = 1;   // as the scene sets it
    new_render_type(&alias);
    EXPECT_EQ(dis_linea, logo.rt_texture ? &dis_linea_texture_env : &dis_linea_env);
    const projection_stats s = project(logo, 90, 180, 0, 0, 1640);
    EXPECT_EQ(s.on_screen, logo.num_vertex) << "the logo fits the screen";
    // A closed solid shows about half its faces: fronts are kept, backs culled.
    EXPECT_GT(s.front, logo.num_tria / 3);
    EXPECT_LT(s.front, logo.num_tria * 2 / 3);
    // Ring and tail are one cast surface: one connected piece, every edge joining
    // exactly two triangles that run it in opposite directions, so no part pokes
    // through another for the depth sort to draw in the wrong order.
    std::vector<int> piece(logo.num_vertex);
    for (int v = 0; v < logo.num_vertex; ++v) piece[v] = v;
    auto root = [&](int v) {
        while (piece[v] != v) v = piece[v] = piece[piece[v]];
        return v;
    };
    for (int t = 0; t < logo.num_tria; ++t) {
        const TTRIA& tr = logo.tria[t];
        piece[root(tr.v2)] = root(tr.v1);
        piece[root(tr.v3)] = root(tr.v1);
    }
    int pieces = 0;
    for (int v = 0; v < logo.num_vertex; ++v) pieces += root(v) == v;
    EXPECT_EQ(pieces, 1);
    std::map<std::pair<int, int>, int> edges;
    for (int t = 0; t < logo.num_tria; ++t) {
        const TTRIA& tr = logo.tria[t];
        const int c[3] = {tr.v1, tr.v2, tr.v3};
        for (int k = 0; k < 3; ++k) ++edges[{c[k], c[(k + 1) % 3]}];
    }
    for (const auto& [e, n] : edges) {
        ASSERT_EQ(n, 1) << "edge " << e.first << "-" << e.second;
        ASSERT_EQ(edges.count({e.second, e.first}), 1u) << "edge " << e.first << "-" << e.second << " is open";
    }
    // The engine adds the environment to the texture around 128: the logo's texture
    // lowers it, so the mirrored plasma has darks.
    ASSERT_NE(logo.texture, nullptr);
    double texels = 0;
    for (int i = 0; i < logo.texwidth * logo.texheight; ++i)
        for (int c = 0; c < 3; ++c) texels += logo.texture[4 * i + c];
    EXPECT_LT(texels / (3.0 * logo.texwidth * logo.texheight), 100.0);
}

TEST_F(GeneratedScene, FaceHasEightDistinctKeyHeadsAndAShownHeadWithOneVertexCount) {
    load("FACE.DAT", "FACE.OS");
    ASSERT_GE(univ.num_object, 9);
    const int n = univ.oggetti[0].num_vertex;
    for (int i = 0; i <= 8; ++i) {
        const TOBJECT& o = univ.oggetti[i];
        within_limits(o);
        EXPECT_EQ(o.num_vertex, n) << "object " << i;
        EXPECT_EQ(o.rt_texture, 1) << "object " << i;
        EXPECT_EQ(o.rt_gouraud, 1) << "object " << i;
        ASSERT_NE(o.texture, nullptr);
    }
    // The morph overwrites object 8's vertices: they must not be a key face's array.
    for (int i = 0; i < 8; ++i) EXPECT_NE(univ.oggetti[8].vertex3d, univ.oggetti[i].vertex3d);
    // Every pair of key faces differs visibly (mean vertex distance well above a unit).
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j) {
            double d = 0;
            for (int v = 0; v < n; ++v) {
                const TVERTEX3D &a = univ.oggetti[i].vertex3d[v], &b = univ.oggetti[j].vertex3d[v];
                d += std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) + double(a.z - b.z) * (a.z - b.z));
            }
            EXPECT_GT(d / n, 15.0) << "faces " << i << " and " << j;
        }
    // What is shown is object 8's triangles over each key face's vertices in turn (its
    // own shape as loaded only sets the lighting): every face faces the camera, fills
    // most of the screen's height, and through the scene's rocking (its angles over
    // the frames of the part) stays whole down to the neck, which may run off the
    // bottom as in a portrait: the screen's rows are what limits the heads' size.
    TOBJECT head = univ.oggetti[8];
    new_render_type(&head);
    EXPECT_EQ(dis_linea, &dis_linea_texture_gouraud);
    for (int f = 0; f < 8; ++f) {
        head.vertex3d = univ.oggetti[f].vertex3d;
        const projection_stats s = project(head, 90, 180, 180, -100, 2340);
        EXPECT_GT(s.front, head.num_tria / 4) << "face " << f;
        std::printf("face %d: rows %d to %d\n", f, s.top, s.bottom);
        EXPECT_GT(s.bottom - s.top, 170) << "face " << f;
        int low = head.vertex3d[0].z, high = low;
        for (int v = 0; v < n; ++v) low = std::min(low, head.vertex3d[v].z), high = std::max(high, head.vertex3d[v].z);
        const int neck = low + (high - low) / 5;   // the lowest fifth: the neck
        int worst = 0, worst_cont = 0, above = 0;
        for (int v = 0; v < n; ++v) above += head.vertex3d[v].z > neck;
        for (int cont = 10; cont < 1500; ++cont) {
            const int rx = static_cast<int>(20 * std::sin(cont / 20.0)) + 90, ry = static_cast<int>(20 * std::sin(cont / 23.0)) + 180,
                      rz = static_cast<int>(20 * std::sin(cont / 18.0)) + 180;
            project(head, rx, ry, rz, -100, 2340);
            int off = 0;
            for (int v = 0; v < n; ++v) {
                const TVERTEX2D& q = head.vertex2d[v];
                off += head.vertex3d[v].z > neck && (q.x < 0 || q.x >= 320 || q.y < 0 || q.y >= 200);
            }
            if (off > worst) worst = off, worst_cont = cont;
        }
        EXPECT_EQ(worst, 0) << "face " << f << ": " << worst << " of its " << above << " vertices above the neck off the screen at rocking frame " << worst_cont;
    }
}

// The morph lights the shown head with each key face's vertex normals divided by the
// lengths of the shown head's own normals as loaded. Wherever a face shows its surface
// on the side that faces the camera, the two must agree, or the face is lit in bright
// and dark stripes. A face gathers the hair and beard it does not have into small
// patches (their normals nearly nothing): those must lie under the face's outermost
// surface, never on it, where they would show as dark seams.
TEST_F(GeneratedScene, EveryKeyFaceIsLitEvenly) {
    load("FACE.DAT", "FACE.OS");
    ASSERT_GE(univ.num_object, 9);
    const TOBJECT& shown = univ.oggetti[8];
    auto length = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
    for (int f = 0; f < 8; ++f) {
        const TOBJECT& o = univ.oggetti[f];
        std::vector<double> ratio(o.num_vertex);
        for (int v = 0; v < o.num_vertex; ++v)
            ratio[v] = length(o.vertex3d[v].nx, o.vertex3d[v].ny, o.vertex3d[v].nz) / shown.vertex3d[v].modulo_normale;
        // Directions are taken from the middle of the face's vertices.
        double cx = 0, cy = 0, cz = 0;
        for (int v = 0; v < o.num_vertex; ++v) cx += o.vertex3d[v].x, cy += o.vertex3d[v].y, cz += o.vertex3d[v].z;
        cx /= o.num_vertex, cy /= o.num_vertex, cz /= o.num_vertex;
        std::vector<double> front;
        int gathered = 0, exposed = 0;
        for (int v = 0; v < o.num_vertex; ++v) {
            const TVERTEX3D& a = o.vertex3d[v];
            const double ax = a.x - cx, ay = a.y - cy, az = a.z - cz, la = length(ax, ay, az);
            if (ratio[v] >= 0.25) {
                if (a.y < -150) front.push_back(ratio[v]);   // on the face's side
                continue;
            }
            ++gathered;
            bool covered = false;
            for (int w = 0; w < o.num_vertex && !covered; ++w) {
                const TVERTEX3D& b = o.vertex3d[w];
                const double bx = b.x - cx, by = b.y - cy, bz = b.z - cz, lb = length(bx, by, bz);
                covered = ratio[w] >= 0.25 && lb > 1.04 * la && (ax * bx + ay * by + az * bz) > std::cos(0.15) * la * lb;
            }
            exposed += !covered;
        }
        ASSERT_GT(front.size(), static_cast<size_t>(o.num_vertex / 4)) << "face " << f;
        std::vector<double> sorted = front;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        int even = 0;
        for (double r : front) even += r > median / 1.5 && r < median * 1.5;
        std::printf("face %d: %d of %zu vertices on its front lit evenly about %.2f; %d gathered, %d of them exposed\n", f, even,
                    front.size(), median, gathered, exposed);
        // Turned to the camera the face is lit (the light adds 256 times the ratio less
        // 128), brightly but short of the clamp at 255.
        EXPECT_GT(median, 0.6) << "face " << f;
        EXPECT_LT(median, 0.95) << "face " << f;
        EXPECT_GT(even, static_cast<int>(front.size()) * 9 / 10) << "face " << f;
        EXPECT_EQ(exposed, 0) << "face " << f;
    }
}

}  // namespace

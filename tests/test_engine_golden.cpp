// A small scene drawn through the whole engine path (normals, projection, sort,
// culling, edges, spans) and compared with a stored picture that has been looked at:
// a textured cube, an environment-mapped sphere and a Gouraud-textured sphere.
// QUILLON_UPDATE_GOLDEN=1 rewrites tests/golden/engine_scene.png.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "main/shared_tables.h"
#include "picture_diff.h"
#include "temp_dir.h"

namespace {

// Builds three meshes in code, draws them into a planar 320x200 frame and compares the result with
// a stored PNG. The shape builders fill a mesh's vectors, bind() then hands their addresses to the
// engine object, and render() sets the engine's global tables and switches before it draws. The
// planes are interleaved to RGB for the comparison, or for rewriting the stored picture when the
// environment asks for it. A mesh must not grow after bind(), since the object keeps raw pointers
// into its vectors.
struct mesh {
    std::vector<TVERTEX3D> v;
    std::vector<TVERTEX2D> p;
    std::vector<TVXVERTEX> uv;
    std::vector<TTRIA> t;
    TOBJECT obj{};
    void bind() {
        p.assign(v.size(), TVERTEX2D{});
        obj.vertex3d = v.data(), obj.vertex2d = p.data(), obj.vxvertex = uv.data(), obj.tria = t.data();
        obj.num_vertex = static_cast<int>(v.size());
        obj.num_vxvertex = static_cast<int>(uv.size());
        obj.num_tria = static_cast<int>(t.size());
        // Both calls see only obj, so the pointers and counts above have to be in place first.
        precalc_vertex_normal(&obj);
        precalc_objradius(&obj);
    }
    int vertex(int x, int y, int z) {
        TVERTEX3D a{};
        a.x = x, a.y = y, a.z = z;
        v.push_back(a);
        return static_cast<int>(v.size()) - 1;
    }
    int texvertex(double u, double vv) {
        // Texture coordinates are 16.16 fixed point with 1.0 as the whole texture: 0.999 becomes
        // 65470, just short of the 65536 that would be one texture further.
        uv.push_back({static_cast<int>(u * 65536), static_cast<int>(vv * 65536)});
        return static_cast<int>(uv.size()) - 1;
    }
};

// Corners ordered so that they run clockwise on screen seen from outside.
mesh cube(int s) {
    mesh m;
    const int faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    for (auto& f : faces) {
        int c[4], tv[4];
        const double uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            // Each face gets four vertices of its own, 24 in all, so no vertex is shared across an
            // edge of the cube.
            c[k] = m.vertex(f[k][0] * s, f[k][1] * s, f[k][2] * s);
            tv[k] = m.texvertex(uvs[k][0] * 0.999, uvs[k][1] * 0.999);
        }
        // The quad is split along the diagonal from corner 0 to corner 2, and both halves keep the
        // corner order and so the winding.
        m.t.push_back({c[0], c[1], c[2], tv[0], tv[1], tv[2], 0});
        m.t.push_back({c[0], c[2], c[3], tv[0], tv[2], tv[3], 0});
    }
    return m;
}

mesh sphere(int r, int rings, int segs) {
    mesh m;
    for (int i = 0; i <= rings; i++)
        for (int j = 0; j <= segs; j++) {
            // The short pi matters because the casts below truncate: for radius 70 and 12 rings
            // the equator's sine falls just under 1, so x at j = 0 is 69, not 70. A more exact
            // constant would move vertices and change the picture.
            double th = 3.141592 * i / rings, ph = 2 * 3.141592 * j / segs;
            m.vertex(static_cast<int>(r * std::sin(th) * std::cos(ph)), static_cast<int>(r * std::cos(th)),
                     static_cast<int>(r * std::sin(th) * std::sin(ph)));
            // Column segs repeats the position of column 0 but has u = 0.999, so the last strip
            // doesn't run back across the whole texture.
            m.texvertex(0.999 * j / segs, 0.999 * i / rings);
        }
    auto at = [&](int i, int j) { return i * (segs + 1) + j; };
    for (int i = 0; i < rings; i++)
        for (int j = 0; j < segs; j++) {
            int a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            // In the first ring a and b both lie on the pole, in the last one c and d do, so the
            // triangle that would have no area is left out. With 12 rings and 18 segments 396
            // remain.
            if (i != 0) m.t.push_back({a, c, b, a, c, b, 0});
            if (i != rings - 1) m.t.push_back({a, d, c, a, d, c, 0});
        }
    return m;
}

std::vector<unsigned char> image(int w, int h, bool checker) {
    std::vector<unsigned char> img(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* t = &img[(static_cast<size_t>(y) * w + x) * 4];
            if (checker) {
                bool on = ((x >> 3) ^ (y >> 3)) & 1;
                // In the dark squares 4 * x tells the columns apart; it reaches 252 at x = 63, so
                // a checker wider than 64 would wrap.
                t[0] = on ? 230 : 40, t[1] = on ? 180 : 60, t[2] = static_cast<unsigned char>(on ? 60 : 4 * x);
            } else {   // a soft highlight: bright centre, darker rim, tinted blue
                double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
                double l = 1.0 - std::sqrt(dx * dx + dy * dy);
                // Past the inscribed ellipse l is negative and is held at 0. The centre gives 147,
                // 211, 247 and the corners 20, 20, 120, so no channel overflows a byte.
                int c = static_cast<int>(255 * (l < 0 ? 0 : l));
                t[0] = static_cast<unsigned char>(c / 2 + 20), t[1] = static_cast<unsigned char>(c * 3 / 4 + 20),
                t[2] = static_cast<unsigned char>(c / 2 + 120);
            }
        }
    return img;
}

std::vector<unsigned char> render() {
    // Static because dest_3d still points here after the return; the caller gets a copy.
    static std::vector<unsigned char> frame(192000);
    std::fill(frame.begin(), frame.end(), 0);
    for (int y = 0; y < 200; y++) mul320[y] = 320u * static_cast<unsigned>(y);
    precalc_sinn_coss();
    calc_lightmap();
    dest_3d = frame.data();
    // These switches are globals that other code in the same program can change, so they are set
    // here to keep the picture independent of what ran before.
    rt_sort_type = 1;
    rt_zbuf = 0;
    FORCE2SIDED = 0;
    interpola_lato = nullptr, dis_linea = nullptr;

    TCAMERA cam{};
    cam.z0 = 0;
    auto checker = image(64, 64, true);
    auto env = image(128, 128, false);

    mesh box = cube(60);
    box.bind();
    box.obj.rt_texture = 1;
    box.obj.texture = checker.data();
    // Sizes and bit counts have to agree: 64 is 2 to the 6th here, 128 is 2 to the 7th for the
    // environment map.
    box.obj.texwidth = box.obj.texheight = 64, box.obj.texwidthbits = box.obj.texheightbits = 6;
    box.obj.x0 = -170, box.obj.y0 = 0, box.obj.z0 = -600;
    box.obj.rx0 = 30, box.obj.ry0 = 40, box.obj.rz0 = 10;

    mesh ball = sphere(70, 12, 18);
    ball.bind();
    ball.obj.rt_env = 1;
    ball.obj.envmap = env.data();
    ball.obj.envwidth = ball.obj.envheight = 128, ball.obj.envwidthbits = ball.obj.envheightbits = 7;
    ball.obj.x0 = 10, ball.obj.y0 = 0, ball.obj.z0 = -500;
    ball.obj.ry0 = 20;

    mesh shaded = sphere(65, 10, 14);
    shaded.bind();
    shaded.obj.rt_texture = 1, shaded.obj.rt_gouraud = 1;
    shaded.obj.texture = checker.data();
    shaded.obj.texwidth = shaded.obj.texheight = 64, shaded.obj.texwidthbits = shaded.obj.texheightbits = 6;
    shaded.obj.x0 = 180, shaded.obj.y0 = 0, shaded.obj.z0 = -550;
    shaded.obj.rx0 = 330, shaded.obj.ry0 = 60;

    for (TOBJECT* o : {&box.obj, &ball.obj, &shaded.obj}) {
        // The three objects carry different rt_ flags, so this runs again before each draw.
        new_render_type(o);
        draw_object(o, cam);
    }
    return frame;
}

std::string golden_path() { return std::string(QUILLON_SOURCE_DIR) + "/tests/golden/engine_scene.png"; }

std::vector<unsigned char> to_rgb(const std::vector<unsigned char>& planar) {
    std::vector<unsigned char> rgb(64000 * 3);
    for (int i = 0; i < 64000; i++)
        for (int c = 0; c < 3; c++) rgb[i * 3 + c] = planar[c * 64000 + i];
    return rgb;
}

}  // namespace

TEST(EngineGolden, SceneMatchesTheStoredPicture) {
    std::vector<unsigned char> rgb = to_rgb(render());
    const char* update = std::getenv("QUILLON_UPDATE_GOLDEN");
    // Unset, empty or starting with 0 means compare; anything else rewrites the picture.
    if (update != nullptr && *update != '\0' && *update != '0') {
        png_image out{};
        out.version = PNG_IMAGE_VERSION;
        out.width = 320, out.height = 200, out.format = PNG_FORMAT_RGB;
        ASSERT_TRUE(png_image_write_to_file(&out, golden_path().c_str(), 0, rgb.data(), 0, nullptr));
        // The skip leaves the test, so a rewritten picture isn't compared with itself and reported
        // as a pass.
        GTEST_SKIP() << "rewrote " << golden_path();
    }
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&in, golden_path().c_str())) << golden_path();
    ASSERT_EQ(in.width, 320u);
    ASSERT_EQ(in.height, 200u);
    // libpng wants the output format chosen between the two read calls, and PNG_IMAGE_SIZE depends
    // on it.
    in.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> want(PNG_IMAGE_SIZE(in));
    ASSERT_TRUE(png_image_finish_read(&in, nullptr, want.data(), 0, nullptr));
    const picture_diff d = compare_pictures(rgb, want);
    if (d.pixels == 0) return;
    int first = 0;
    // The loop has no bound of its own: it ends only because the return above has ruled out equal
    // pictures.
    while (rgb[3 * first] == want[3 * first] && rgb[3 * first + 1] == want[3 * first + 1] &&
           rgb[3 * first + 2] == want[3 * first + 2])
        ++first;
    // The differences, kept in the build tree under a name of this run's own.
    temp_dir out("engine_golden", QUILLON_BINARY_DIR);
    out.keep();
    const std::string picture = out.at("difference.png");
    ADD_FAILURE() << describe(d, 320, 200) << ", the first at (" << first % 320 << ", " << first / 320 << "); "
                  << (write_difference_picture(picture, rgb, want, 320, 200) ? "the differences are in " + picture
                                                                              : "cannot write " + picture);
}

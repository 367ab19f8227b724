// Test harness for the 3D scenes: a frame block in place of the driver's, a presentation
// routine that counts frames (and can raise the effect counter on chosen frames, as the
// music would), the engine's tables, and small meshes built in the test.
#pragma once
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/engine_setup.h"
#include "engine3d/records.h"
#include "main/music.h"
#include "main/shared_tables.h"
#include "video/frames.h"

namespace scene_test {

inline int presented = 0;
inline std::vector<std::pair<int, int>> cues;   // (frame, value of curr_effect after it)
inline void (*on_present)(int frame) = nullptr;

inline void counting_blit() {
    ++presented;
    if (on_present) on_present(presented);
    for (auto [frame, value] : cues)
        if (frame == presented) curr_effect = value;
}

struct harness {
    std::vector<unsigned char> block = std::vector<unsigned char>(frame_block_bytes);
    void (*saved_blit)() = blitnoblur;

    harness() {
        for (int k = 0; k < 4; ++k) vesabuf[k] = block.data() + k * frame_bytes;
        vesabuffer = vesabuf[0];
        vesaindex = 0;
        dest_3d = vesabuffer;
        for (int y = 0; y < 200; ++y) mul320[y] = 320u * y;
        precalc_sinn_coss();
        calc_lightmap();
        presented = 0;
        cues.clear();
        on_present = nullptr;
        blitnoblur = counting_blit;
        curr_effect = 0;
    }
    ~harness() {
        blitnoblur = saved_blit;
        on_present = nullptr;
        cues.clear();
        curr_effect = 0;
    }
};

// A mesh the test owns: vertices, triangles and projected vertices for one TOBJECT.
struct mesh {
    std::vector<TVERTEX3D> vertex3d;
    std::vector<TTRIA> tria;
    std::vector<TVERTEX2D> vertex2d;

    void bind(TOBJECT* obj) {
        vertex2d.assign(vertex3d.size(), TVERTEX2D{});
        obj->vertex3d = vertex3d.data();
        obj->vertex2d = vertex2d.data();
        obj->tria = tria.data();
        obj->num_vertex = static_cast<int>(vertex3d.size());
        obj->num_tria = static_cast<int>(tria.size());
    }
};

// An axis-aligned box centred on the origin, its faces wound for the engine's culling
// from either side (the scenes decide which faces are drawn).
inline mesh box(int hx, int hy, int hz) {
    mesh m;
    for (int i = 0; i < 8; ++i)
        m.vertex3d.push_back(TVERTEX3D{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz, 0, 0, 0, 1, 0, 0});
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (auto& q : quads) {
        m.tria.push_back(TTRIA{q[0], q[1], q[2], 0, 0, 0, 0});
        m.tria.push_back(TTRIA{q[0], q[2], q[3], 0, 0, 0, 0});
    }
    return m;
}

// Writes a planar frame as an 8-bit RGB PNG; returns whether it worked.
inline bool write_png(const std::string& path, const unsigned char* frame) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<unsigned char> row(320 * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x)
            for (int p = 0; p < 3; ++p) row[3 * x + p] = frame[p * frame_plane + 320 * y + x];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

}  // namespace scene_test

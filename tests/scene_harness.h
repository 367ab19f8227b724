// Test harness for the 3D scenes: a frame block in place of the driver's, a presentation
// routine that counts frames and raises the effect counter on chosen frames (as the
// music would), the engine's tables, and small meshes built in the test.
#pragma once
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

inline void counting_blit() {
    ++presented;
    for (auto [frame, value] : cues)
        if (frame == presented) curr_effect = value;
}

struct harness {
    std::vector<unsigned char> block = std::vector<unsigned char>(frame_block_bytes);
    void (*saved_blit)() = blitnoblur;
    unsigned char* saved_vesabuf[4] = {vesabuf[0], vesabuf[1], vesabuf[2], vesabuf[3]};
    unsigned char* saved_vesabuffer = vesabuffer;
    unsigned char* saved_dest_3d = dest_3d;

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
        blitnoblur = counting_blit;
        curr_effect = 0;
    }
    ~harness() {
        blitnoblur = saved_blit;
        for (int k = 0; k < 4; ++k) vesabuf[k] = saved_vesabuf[k];
        vesabuffer = saved_vesabuffer;
        dest_3d = saved_dest_3d;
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

// An axis-aligned box centred on the origin, for the boat scene (which draws both faces
// of every triangle, so the winding does not matter).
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

}  // namespace scene_test

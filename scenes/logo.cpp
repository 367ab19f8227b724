// The third effect: the spinning logo over its plasma.
#include "scenes/logo.h"

#include <cstdio>
#include <cstdlib>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "engine3d/universes.h"
#include "fx/plasma_rows.h"
#include "main/music.h"
#include "main/shared_tables.h"
#include "video/cpu_clones.h"
#include "res/loaders.h"
#include "scenes/angle_wrap.h"
#include "video/fades.h"
#include "video/frames.h"

namespace {

// Kept for the whole run, as the original never released it; a second run of the
// scene (tests) replaces it.
unsigned char* logo_env = nullptr;

// A channel sum can dip below 0 where stab2's negative entries meet a dark picture
// byte; it is clamped rather than left to wrap into a bright byte.
inline unsigned char channel(int v) {
    v = v < 0 ? 0 : v;
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

}  // namespace

void logo_setup(logostate* s, unsigned char* env) {
    TCAMERA& cam = scenalogo.camera;
    cam.x0 = 0;
    cam.y0 = 0;
    cam.z0 = 1640;
    cam.z_near = -500;
    cam.z_far = -10000;

    // The loading let the logo through without an ENV of its own because of this map.
    if (env == nullptr) {
        std::fprintf(stderr, "quillon: no memory for the logo's environment map\n");
        qbxerror(0);
    }
    s->alias = scenalogo.oggetti[0];
    TOBJECT& a = s->alias;
    a.x0 = 0;
    a.y0 = 0;
    a.z0 = 10;
    a.rx0 = 60;
    a.envmap = env;
    a.envwidth = a.envheight = 128;
    a.envwidthbits = a.envheightbits = 7;
    a.rt_env = 1;

    rt_sort_type = 1;
    FORCE2SIDED = 0;
    new_render_type(&a);

    s->i1 = 400;
    s->j1 = -300;
    s->k1 = 100;
    s->bx = s->by = s->bz = 0;
}

namespace {

// One screen row, left to right: the pattern's counters run the other way.
inline void plasmarow(const plasma_row& p, int s3row, int s1row, const unsigned char* __restrict e,
                      unsigned char* __restrict r, unsigned char* __restrict g, unsigned char* __restrict b) {
    const int* __restrict s1 = p.s1;
    const int* __restrict s2twice = p.s2twice;
    const int* __restrict s2 = p.s2;
    const int* __restrict s3 = p.s3;
    for (int X = 0; X < 320; ++X) {
        const int c0 = (s3row + s1[X]) >> 2;
        const int c1 = (s1row + s2twice[X]) >> 2;
        const int c2 = (s2[X] + s3[X]) >> 2;
        const int l = e[X];
        r[X] = channel(c0 + l + c1);
        g[X] = channel(c1 + l + c2);
        b[X] = channel(c2 + l + c0);
    }
}

}  // namespace

QUILLON_CLONES void logo_plasma(logostate* s, unsigned char* frame) {
    s->i1 -= 4;
    s->j1 += 2;
    s->k1 -= 1;
    const int i1 = s->i1, j1 = s->j1, k1 = s->k1;
    static plasma_tables t;
    t.build();
    unsigned char* env = s->alias.envmap;
    for (int row = 0; row < 200; ++row) {
        const int i2 = stab1[(j1 + row) & 511];
        const int j2 = stab1[(i1 + row) & 511];
        const int k2 = stab2[(row + k1 + 320) & 511];
        const int s3row = stab3[(j2 + row) & 511];
        const int s1row = stab1[(k2 + row) & 511];
        // The row counter runs up from the bottom of the screen, the column counter
        // leftwards from its right end: screen offset 63999 - (320 row + col).
        const int o = 63680 - 320 * row;
        plasmarow(plasma_row_at(t, k2, -row - i2, 2 * row + i2, j2), s3row, s1row, envlogo + o, frame + o,
                  frame + frame_plane + o, frame + 2 * frame_plane + o);
        if (row < 128) {
            // This corner of the screen is also the logo's environment map.
            const unsigned char* right = frame + 63999 - 320 * row;
            unsigned char* texel = env + 4 * 128 * row;
            for (int col = 0; col < 128; ++col, texel += 4) {
                texel[0] = right[-col];
                texel[1] = right[frame_plane - col];
                texel[2] = right[2 * frame_plane - col];
            }
        }
    }
}

void logo_tumble(logostate* s) {
    TOBJECT& a = s->alias;
    a.rx0 = wrap_degrees(a.rx0 + 1);
    a.ry0 = wrap_degrees(a.ry0 + 2);
    a.rz0 = wrap_degrees(a.rz0 - 1);
}

void logo_settle(logostate* s) {
    TOBJECT& a = s->alias;
    a.rx0 += 1;
    if (std::abs(a.rx0 - 90) <= 6) s->bx = 1;
    if (!s->bx) a.rx0 += 1;
    if (std::abs(a.ry0 - 180) <= 6) s->by = 1;
    if (!s->by) a.ry0 += 2;
    if (std::abs(a.rz0 - 180) <= 6) s->bz = 1;
    if (!s->bz) a.rz0 -= 1;
    // The z angle settles near 180 but the held pose has it at 0.
    if (s->bx && s->by && s->bz) {
        a.rx0 = 90;
        a.ry0 = 180;
        a.rz0 = 0;
    }
    a.rx0 = wrap_degrees(a.rx0);
    a.ry0 = wrap_degrees(a.ry0);
    a.rz0 = wrap_degrees(a.rz0);
}

void logo() {
    std::free(logo_env);
    logo_env = static_cast<unsigned char*>(std::calloc(logo_envmap_bytes, 1));
    logostate s;
    logo_setup(&s, logo_env);

    // dest_3d still points at the first frame, which is vesabuffer here: every effect
    // before this one presents through blitnoblur.
    while (curr_effect <= 4) {
        logo_plasma(&s, vesabuffer);
        logo_tumble(&s);
        draw_object(&s.alias, scenalogo.camera);
        blitnoblur();
    }
    while (curr_effect <= 5) {
        logo_plasma(&s, vesabuffer);
        logo_settle(&s);
        draw_object(&s.alias, scenalogo.camera);
        blitnoblur();
    }
    for (int i = 0; i < 255; ++i) {
        fade_white(vesabuffer);
        blitnoblur();
    }
    for (int i = 0; i < 255; ++i) {
        fade_out(zoccola, vesabuffer);
        blitnoblur();
    }
}

// The third effect: the spinning logo over its plasma.
#include "scenes/logo.h"

#include <cstdio>
#include <cstdlib>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "engine3d/universes.h"
#include "main/music.h"
#include "main/shared_tables.h"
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

void logo_plasma(logostate* s, unsigned char* frame) {
    s->i1 -= 4;
    s->j1 += 2;
    s->k1 -= 1;
    const int i1 = s->i1, j1 = s->j1, k1 = s->k1;
    unsigned char* red = frame;
    unsigned char* green = frame + frame_plane;
    unsigned char* blue = frame + 2 * frame_plane;
    unsigned char* env = s->alias.envmap;

    for (int row = 0; row < 200; ++row) {
        const int i2 = stab1[(j1 + row) & 511];
        const int j2 = stab1[(i1 + row) & 511];
        const int k2 = stab2[(row + k1 + 320) & 511];
        const int s3row = stab3[(j2 + row) & 511];
        const int s1row = stab1[(k2 + row) & 511];
        const unsigned char* e = envlogo + 63999 - 320 * row;
        unsigned char* r = red + 63999 - 320 * row;
        unsigned char* g = green + 63999 - 320 * row;
        unsigned char* b = blue + 63999 - 320 * row;
        // The counters run backwards through the plane from the bottom-right corner.
        auto pixel = [&](int col) {
            const int c0 = (s3row + stab1[(k2 + col) & 511]) >> 2;
            const int c1 = (s1row + stab2[(2 * col - row - i2) & 511]) >> 2;
            const int c2 = (stab2[(2 * row - col + i2) & 511] + stab3[(j2 + col) & 511]) >> 2;
            const int l = e[-col];
            r[-col] = channel(c0 + l + c1);
            g[-col] = channel(c1 + l + c2);
            b[-col] = channel(c2 + l + c0);
        };
        int col = 0;
        if (row < 128) {
            // This corner of the screen is also the logo's environment map.
            unsigned char* texel = env + 4 * 128 * row;
            for (; col < 128; ++col, texel += 4) {
                pixel(col);
                texel[0] = r[-col];
                texel[1] = g[-col];
                texel[2] = b[-col];
            }
        }
        for (; col < 320; ++col) pixel(col);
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

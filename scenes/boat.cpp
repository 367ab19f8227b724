// The boat scene inside the water effect: fixed 640 frames, whatever the music says.
#include "scenes/boat.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "engine3d/universes.h"
#include "fx/water.h"
#include "main/random.h"
#include "main/shared_tables.h"
#include "scenes/angle_wrap.h"
#include "video/frames.h"
#include "video/pixels.h"

void barca_setup(barcastate* s) {
    s->alias = scenabarca.oggetti[0];
    TOBJECT& a = s->alias;
    a.x0 = 0;
    a.y0 = 0;
    a.z0 = 10;
    a.rx0 = a.ry0 = a.rz0 = 0;

    TCAMERA& cam = scenabarca.camera;
    cam.x0 = 0;
    cam.y0 = 0;
    cam.z0 = 12300;
    cam.z_near = -500;
    cam.z_far = -30000;

    FORCE2SIDED = 1;
    rt_sort_type = 1;
    new_render_type(&a);

    s->numvx = (8 * a.num_vertex) / 10;
    s->bang = 1.74;
    s->bcx = -10400;
    s->br = 0;
    s->cont = 0;
}

void barca_course(barcastate* s) {
    s->bang -= 0.04;
    if (s->bang < 0) s->bang += 6.28;
    s->bcx += 32;
    s->br = (s->bcx + 15000) / 6 + 1000;

    TOBJECT& a = s->alias;
    const double cont = s->cont;
    a.x0 = s->bcx + static_cast<int>(std::cos(s->bang) * s->br);
    a.y0 = static_cast<int>(std::sin(s->bang) * s->br);
    a.rx0 = static_cast<int>(20 * std::sin(cont / 20)) + 270;
    // 3.1415, not a fuller pi: the heading is the original's.
    a.ry0 = wrap_degrees(static_cast<int>(180 * s->bang / 3.1415 + 20 * std::sin(cont / 23)) + 180);
    a.rz0 = static_cast<int>(20 * std::sin(cont / 18)) + 180;
}

bool barca_wake(const barcastate* s, int* field) {
    // A boat without vertices has no wake vertex.
    if (s->numvx >= s->alias.num_vertex || s->alias.vertex2d == nullptr) return false;
    const TVERTEX2D& v = s->alias.vertex2d[s->numvx];
    if (v.x < 0 || v.x > 319 || v.y < 0 || v.y > 199) return false;
    goccia(field, v.x, v.y);
    return true;
}

void barca_rain(int* field) {
    // Two separate statements: the row's call comes first, then the column's.
    const int y = demo_rand() % 200;
    const int x = demo_rand() % 320;
    goccia(field, x, y);
}

void barca() {
    barcastate s;
    barca_setup(&s);

    // dest_3d is still the first frame, which is vesabuffer: only blitnoblur has
    // presented so far.
    for (int cont = 1; cont <= barca_frames; ++cont) {
        s.cont = cont;
        barca_course(&s);
        // Before the first projection the wake vertex has no screen position yet.
        if (cont > 1) barca_wake(&s, old);
        barca_rain(old);
        dowater(old, new_);
        plotwater(new_, buffer);
        draw_object(&s.alias, scenabarca.camera);
        putscreen32clip0(foglie, vesabuffer);
        blitnoblur();
        std::swap(old, new_);
    }
}

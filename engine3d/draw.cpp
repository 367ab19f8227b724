// Render-type selection, back-face culling and the per-triangle driver that resets the
// rows, walks the three edges and fills the spans through the current routine pair.
#include "engine3d/draw.h"

#include <cstdint>

#include "engine3d/engine_setup.h"
#include "engine3d/wrap.h"

interpola_lato_fn interpola_lato;
dis_linea_fn dis_linea;
TSCAN scan[200];

render_pair render_pair_of(const TOBJECT* obj) {
    const bool t = obj->rt_texture != 0, e = obj->rt_env != 0, g = obj->rt_gouraud != 0;
    const bool z = rt_zbuf != 0, d = obj->rt_depth != 0;
    if (t && !e && !g && z && !d) return render_pair::texture_zbuf;
    if (t && !e && g && !z && !d) return render_pair::texture_gouraud;
    if (t && e && !g && !z && !d) return render_pair::texture_env;
    if (!t && e && !g && !z && !d) return render_pair::env;
    if (t && !e && !g && !z && !d) return render_pair::texture;
    return render_pair::none;
}

void new_render_type(TOBJECT* obj) {
    switch (render_pair_of(obj)) {
    case render_pair::texture_zbuf:
        dis_linea = dis_linea_texture_zbuf;
        interpola_lato = interpola_lato_texture_zbuf;
        break;
    case render_pair::texture_gouraud:
        dis_linea = dis_linea_texture_gouraud;
        interpola_lato = interpola_lato_texture_gouraud;
        break;
    case render_pair::texture_env:
        dis_linea = dis_linea_texture_env;
        interpola_lato = interpola_lato_texture_env;
        break;
    case render_pair::env:
        dis_linea = dis_linea_env;
        interpola_lato = interpola_lato_env;
        break;
    case render_pair::texture:
        dis_linea = dis_linea_texture;
        interpola_lato = interpola_lato_texture;
        break;
    case render_pair::none:
        break;   // any other combination keeps the previous pair
    }
}

int da_disegnare(int trianum, TOBJECT* obj) {
    const TTRIA& t = obj->tria[trianum];
    const TVERTEX2D& p1 = obj->vertex2d[t.v1];
    const TVERTEX2D& p2 = obj->vertex2d[t.v2];
    const TVERTEX2D& p3 = obj->vertex2d[t.v3];
    int cross = wsub(wmul(wsub(p2.x, p1.x), wsub(p3.y, p2.y)), wmul(wsub(p2.y, p1.y), wsub(p3.x, p2.x)));
    return cross > 0 ? 1 : 0;
}

namespace {

// Edges are walked in 16.16: a corner or an edge wider than 32767 pixels would wrap
// and smear garbage across the rows, so such a triangle (a vertex next to the camera
// plane) is dropped instead. Every ordinary triangle passes.
bool fits_edge_format(int x1, int x2, int x3) {
    auto ok = [](int64_t v) { return v >= -32767 && v <= 32767; };
    return ok(x1) && ok(x2) && ok(x3) && ok(int64_t{x2} - x1) && ok(int64_t{x3} - x2) && ok(int64_t{x1} - x3);
}

}  // namespace

void dis_tria(int trianum, TOBJECT* obj) {
    const TTRIA& t = obj->tria[trianum];
    const TVERTEX2D& p1 = obj->vertex2d[t.v1];
    const TVERTEX2D& p2 = obj->vertex2d[t.v2];
    const TVERTEX2D& p3 = obj->vertex2d[t.v3];
    if (!fits_edge_format(p1.x, p2.x, p3.x)) return;
    int miny = p1.y, maxy = p1.y;
    if (p2.y < miny) miny = p2.y;
    if (p3.y < miny) miny = p3.y;
    if (p2.y > maxy) maxy = p2.y;
    if (p3.y > maxy) maxy = p3.y;
    if (miny < 0) miny = 0;
    if (maxy > 199) maxy = 199;
    for (int y = miny; y <= maxy; y++) {
        scan[y].lx = 2147483647;
        scan[y].rx = -2147483647;
    }
    interpola_lato(t.v1, t.v2, t.txv1, t.txv2, obj);
    interpola_lato(t.v2, t.v3, t.txv2, t.txv3, obj);
    interpola_lato(t.v3, t.v1, t.txv3, t.txv1, obj);
    if (dis_linea == dis_linea_texture_gouraud) {
        dis_linee_texture_gouraud(miny, maxy, obj);   // the same calls, without one per row
        return;
    }
    if (dis_linea == dis_linea_env) {
        dis_linee_env(miny, maxy, obj);
        return;
    }
    for (int y = miny; y <= maxy; y++)
        if (scan[y].lx <= 0x13FFFFF) dis_linea(y, obj);
}

void dis_all_tria(TOBJECT* obj) {
    // Nothing to draw with before a render type has been chosen.
    if (interpola_lato == nullptr || dis_linea == nullptr) return;
    if (rt_zbuf == 0) {
        for (int t = obj->num_tria - 1; t >= 0; t--)
            if (FORCE2SIDED || da_disegnare(t, obj)) dis_tria(t, obj);
    } else {
        for (int t = 0; t < obj->num_tria; t++)
            if (FORCE2SIDED || da_disegnare(t, obj)) dis_tria(t, obj);
    }
}

// Per-frame projection of an object through its own rotation and the camera's, the
// shading inputs (Gouraud brightness or environment-map texel) and the depth keys,
// plus the key-frame operations and the bounding-sphere test. Integer only: the
// matrices carry 9 fractional bits, products wrap at 32 bits.
#include "engine3d/projection.h"

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/wrap.h"

namespace {

struct matrix {
    int m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

matrix rotation(int ax, int ay, int az) {
    const int sx = sinn[ax], cx = coss[ax];
    const int sy = sinn[ay], cy = coss[ay];
    const int sz = sinn[az], cz = coss[az];
    matrix m;
    m.m11 = wmul(cy, cz) >> 9;
    m.m12 = wmul(wneg(cy), sz) >> 9;
    m.m13 = wneg(sy);
    m.m21 = wadd(wmul(cx, sz) >> 9, wmul(wmul(wneg(sx), sy), cz) >> 18);
    m.m22 = wadd(wmul(cx, cz) >> 9, wmul(wmul(sy, sx), sz) >> 18);
    m.m23 = wmul(wneg(sx), cy) >> 9;
    m.m31 = wadd(wmul(wmul(cx, sy), cz) >> 18, wmul(sx, sz) >> 9);
    m.m32 = wadd(wmul(sx, cz) >> 9, wmul(wmul(wneg(cx), sy), sz) >> 18);
    m.m33 = wmul(cx, cy) >> 9;
    return m;
}

inline int dot3(int a, int b, int c, int x, int y, int z) {
    return wadd(wadd(wmul(a, x), wmul(b, y)), wmul(c, z)) >> 9;
}

// Shift counts taken modulo 32 as the x86 shift instruction does.
inline int shl(int v, int bits) { return static_cast<int>(static_cast<uint32_t>(v) << (bits & 31)); }

}  // namespace

void convert_vertex3d_to_vertex2d(TOBJECT* obj, TCAMERA camera) {
    const matrix a = rotation(obj->rx0, obj->ry0, obj->rz0);
    // 359 minus each angle, not 360: the original camera is always a degree off.
    const matrix b = rotation(359 - camera.rx0, 359 - camera.ry0, 359 - camera.rz0);
    const int dx = wsub(obj->x0, camera.x0), dy = wsub(obj->y0, camera.y0), dz = wsub(obj->z0, camera.z0);
    for (int j = 0; j < obj->num_vertex; j++) {
        const TVERTEX3D& v = obj->vertex3d[j];
        int xw = wadd(dot3(a.m11, a.m12, a.m13, v.x, v.y, v.z), dx);
        int yw = wadd(dot3(a.m21, a.m22, a.m23, v.x, v.y, v.z), dy);
        int zw = wadd(dot3(a.m31, a.m32, a.m33, v.x, v.y, v.z), dz);
        int xt = dot3(b.m11, b.m12, b.m13, xw, yw, zw);
        int yt = dot3(b.m21, b.m22, b.m23, xw, yw, zw);
        int zt = dot3(b.m31, b.m32, b.m33, xw, yw, zw);
        int zdist = wadd(wadd(wmul(xt, xt), wmul(yt, yt)), wmul(zt, zt));
        TVERTEX2D& p = obj->vertex2d[j];
        p.zdist = zdist < 0 ? wneg(zdist) : zdist;
        if (zt == 0) zt = 1;
        p.x = wadd(wdiv(wmul(xt, 256), zt), 160);
        p.y = wadd(wdiv(wmul(yt, 256), zt), 100);
    }
    if (obj->rt_gouraud) {
        for (int j = 0; j < obj->num_vertex; j++) {
            const TVERTEX3D& v = obj->vertex3d[j];
            int l = dot3(a.m31, a.m32, a.m33, v.nx, v.ny, v.nz);
            int g = wmul(l, 256);
            if (g < 0) g = wneg(g);
            int lum = wdiv(g, v.modulo_normale);
            obj->vertex2d[j].gouraud_lum = lum > 255 ? 255 : lum;
        }
    } else if (obj->rt_env) {
        for (int j = 0; j < obj->num_vertex; j++) {
            TVERTEX3D& v = obj->vertex3d[j];
            int eu = dot3(a.m11, a.m12, a.m13, v.nx, v.ny, v.nz);
            int ev = dot3(a.m21, a.m22, a.m23, v.nx, v.ny, v.nz);
            v.envu = wadd(wdiv(shl(eu, obj->envwidthbits - 1), v.modulo_normale), obj->envwidth >> 1);
            v.envv = wadd(wdiv(shl(ev, obj->envheightbits - 1), v.modulo_normale), obj->envheight >> 1);
            if (v.envu > obj->envwidth - 1) v.envu = obj->envwidth - 1;
            if (v.envv > obj->envheight - 1) v.envv = obj->envheight - 1;
        }
    }
    if (rt_sort_type != 0) {
        for (int t = 0; t < obj->num_tria; t++) {
            TTRIA& tr = obj->tria[t];
            tr.zmedio = wadd(wadd(obj->vertex2d[tr.v1].zdist, obj->vertex2d[tr.v2].zdist), obj->vertex2d[tr.v3].zdist);
        }
    }
}

void draw_object(TOBJECT* obj, TCAMERA camera) {
    convert_vertex3d_to_vertex2d(obj, camera);
    if (rt_sort_type == 2)
        radixsort_triangoli(obj);
    else if (rt_sort_type == 1)
        qsort_triangoli(0, obj->num_tria - 1, obj);
    dis_all_tria(obj);
}

namespace {

template <typename T>
void apply_key(T* who) {
    if (who->cur_key < 0 || who->cur_key >= who->total_key) return;
    if (who->keypos != nullptr && who->keypos[who->cur_key].num_key != -1) {
        const TKEYPOS& k = who->keypos[who->cur_key];
        who->x0 = k.x0;
        who->y0 = k.y0;
        who->z0 = k.z0;
    }
    if (who->keyrot != nullptr && who->keyrot[who->cur_key].num_key != -1) {
        const TKEYROT& k = who->keyrot[who->cur_key];
        who->rx0 = k.rx0;
        who->ry0 = k.ry0;
        who->rz0 = k.rz0;
    }
}

}  // namespace

void set_obj_current_key(TOBJECT* obj) { apply_key(obj); }

void set_camera_current_key(TCAMERA* camera) { apply_key(camera); }

int oggetto_visibile(TOBJECT* obj, TCAMERA camera) {
    int dx = wsub(obj->x0, camera.x0), dy = wsub(obj->y0, camera.y0), dz = wsub(obj->z0, camera.z0);
    int t = wadd(wmul(dy, sinn[camera.rx0]), wmul(dz, coss[camera.rx0])) >> 9;
    int zc = wadd(wmul(t, coss[camera.ry0]), wmul(dx, sinn[camera.ry0])) >> 9;
    return (wsub(zc, obj->radius) <= camera.z_near && wadd(zc, obj->radius) >= camera.z_far) ? 1 : 0;
}

// Engine start and shut-down, the trigonometric and saturation tables, resetting a
// universe, and the per-object precomputation (normals, radius) done after loading.
#include "engine3d/engine_setup.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/script.h"
#include "engine3d/wrap.h"
#include "main/shared_tables.h"
#include "video/frames.h"

unsigned char* dest_3d;
int* zbuffer;
int sinn[360], coss[360];
unsigned char lightmap[512];
int rt_sort_type = 1;
int rt_zbuf = 0;
int FORCE2SIDED = 0;

namespace {

// A length of int coordinates can exceed INT_MAX (by up to sqrt 3), and a scaled
// coordinate anything: such a value is held at the end of the int range rather than
// converted out of it, and a NaN (a NaN factor) becomes 0.
int saturated_int(double v) {
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return v == v ? static_cast<int>(v) : 0;
}

}  // namespace

void init_3qbx_engine() {
    dest_3d = vesabuffer;
    zbuffer = static_cast<int*>(std::malloc(64000 * sizeof(int)));
    if (zbuffer == nullptr) qbxerrormsg(3, " * Not enough memory for the depth buffer\n");
    std::memset(zbuffer, 0xFF, 64000 * sizeof(int));
    for (int y = 0; y < 200; y++) mul320[y] = 320u * static_cast<unsigned>(y);
    precalc_sinn_coss();
    calc_lightmap();
}

void close_3qbx_engine() {
    std::free(zbuffer);
    zbuffer = nullptr;
    // The frame block: one allocation starting at the first frame.
    std::free(vesabuf[0]);
    for (auto& f : vesabuf) f = nullptr;
    vesabuffer = nullptr;
    dest_3d = nullptr;
}

void precalc_sinn_coss() {
    for (int i = 0; i < 360; i++) {
        // The short pi is the original's; it is why sinn[90] is 511, not 512.
        double a = (i / 180.0) * 3.141592;
        sinn[i] = static_cast<int>(512.0 * std::sin(a));
        coss[i] = static_cast<int>(512.0 * std::cos(a));
    }
}

void calc_lightmap() {
    for (int j = 0; j < 512; j++) {
        int v = j - 128;
        lightmap[j] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

void azzera_oggetto(TOBJECT* obj) {
    obj->total_key = 0;
    obj->cur_key = 0;
    obj->num_tria = obj->num_vertex = obj->num_vxvertex = 0;
    obj->x0 = obj->y0 = obj->z0 = 0;
    obj->rx0 = obj->ry0 = obj->rz0 = 0;
    obj->radius = 0;
    obj->rt_texture = obj->rt_env = obj->rt_gouraud = 0;
    obj->rt_depth = obj->rt_flat = obj->rt_wire = 0;
    obj->visibile = 0;
    obj->texwidth = obj->texheight = obj->texwidthbits = obj->texheightbits = 0;
    obj->envwidth = obj->envheight = obj->envwidthbits = obj->envheightbits = 0;
    obj->nome[0] = '\0';
}

void azzera_universo(TUNIVERSE* univ) {
    for (auto& o : univ->oggetti) azzera_oggetto(&o);
    univ->num_risvertex3d = univ->num_risvxvertex = univ->num_ristria = 0;
    univ->num_ristxvertex = univ->num_riskeypos = univ->num_riskeyrot = 0;
    univ->num_ristexture = univ->num_risenvmap = 0;
    univ->nomefiledat[0] = '\0';
    univ->num_object = 0;
    univ->camera = TCAMERA{};
}

void init_universe(TUNIVERSE* univ) {
    for (int i = 0; i < univ->num_object; i++) {
        precalc_vertex_normal(&univ->oggetti[i]);
        precalc_objradius(&univ->oggetti[i]);
    }
}

void precalc_vertex_normal(TOBJECT* obj) {
    const int nv = obj->num_vertex > 0 ? obj->num_vertex : 0;
    TVERTEX3D* v = obj->vertex3d;
    std::vector<int> condivisi(static_cast<size_t>(nv), 0);   // triangles sharing each vertex
    for (int j = 0; j < nv; j++) v[j].nx = v[j].ny = v[j].nz = 0;
    for (int t = 0; t < obj->num_tria; t++) {
        const TTRIA& tr = obj->tria[t];
        condivisi[tr.v1]++;
        condivisi[tr.v2]++;
        condivisi[tr.v3]++;
        const TVERTEX3D& p1 = v[tr.v1];
        const TVERTEX3D& p2 = v[tr.v2];
        const TVERTEX3D& p3 = v[tr.v3];
        int px = wsub(p1.x, p2.x), py = wsub(p1.y, p2.y), pz = wsub(p1.z, p2.z);
        int qx = wsub(p3.x, p2.x), qy = wsub(p3.y, p2.y), qz = wsub(p3.z, p2.z);
        int fx = wsub(wmul(py, qz), wmul(pz, qy));
        int fy = wsub(wmul(pz, qx), wmul(px, qz));
        int fz = wsub(wmul(px, qy), wmul(py, qx));
        for (int c : {tr.v1, tr.v2, tr.v3}) {
            v[c].nx = wadd(v[c].nx, fx);
            v[c].ny = wadd(v[c].ny, fy);
            v[c].nz = wadd(v[c].nz, fz);
        }
    }
    for (int j = 0; j < nv; j++) {
        int d = wmul(condivisi[j], 20);
        if (d == 0) d = 1;
        v[j].nx = wdiv(v[j].nx, d);
        v[j].ny = wdiv(v[j].ny, d);
        v[j].nz = wdiv(v[j].nz, d);
        double nx = v[j].nx, ny = v[j].ny, nz = v[j].nz;
        int m = saturated_int(std::sqrt(nx * nx + ny * ny + nz * nz));
        v[j].modulo_normale = m == 0 ? 1 : m;
    }
}

void precalc_objradius(TOBJECT* obj) {
    obj->radius = 0;
    for (int j = 0; j < obj->num_vertex; j++) {
        double x = obj->vertex3d[j].x, y = obj->vertex3d[j].y, z = obj->vertex3d[j].z;
        int r = saturated_int(std::sqrt(x * x + y * y + z * z));
        if (r > obj->radius) obj->radius = r;
    }
}

void scale_vertex3d(double moltx, double molty, double moltz, TOBJECT* obj) {
    for (int j = 0; j < obj->num_vertex; j++) {
        TVERTEX3D& v = obj->vertex3d[j];
        v.x = saturated_int(moltx * v.x);
        v.y = saturated_int(molty * v.y);
        v.z = saturated_int(moltz * v.z);
    }
}

int calcola_bit(int valore) {
    // Scanning down from bit 31 and keeping the last set bit seen gives the lowest one.
    int bit = 0;
    for (int i = 31; i >= 0; i--)
        if ((static_cast<uint32_t>(valore) >> i) & 1u) bit = i;
    return bit;
}

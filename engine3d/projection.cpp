// Per-frame projection of an object through its own rotation and the camera's, the
// shading inputs (Gouraud brightness or environment-map texel) and the depth keys,
// plus the key-frame operations and the bounding-sphere test. Integer only: the
// matrices carry 9 fractional bits, products wrap at 32 bits.
#include "engine3d/projection.h"

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/wrap.h"
#include "video/path_table.h"

#if defined(QUILLON_X86_PATHS)
#include <immintrin.h>
#endif

namespace {

// Element mRC is row R, column C, with 512 standing for 1.0. Angles of zero give 512 on the
// diagonal and 0 elsewhere.
struct matrix {
    int m11, m12, m13, m21, m22, m23, m31, m32, m33;
};

// The angles index the 360-entry tables with no check here, so each must be in 0..359. A product
// of two table entries carries 18 fractional bits and one of three carries 27, hence the shifts by
// 9 and 18 that bring every term back to 9 before it is added.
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

// The three products are summed first and shifted once. Shifting each one separately would drop
// different low bits and move vertices by a pixel. With a = 512 and x = 100 the sum is 51200, and
// the shift gives back 100.
inline int dot3(int a, int b, int c, int x, int y, int z) {
    return wadd(wadd(wmul(a, x), wmul(b, y)), wmul(c, z)) >> 9;
}

// Shift counts taken modulo 32 as the x86 shift instruction does.
inline int shl(int v, int bits) { return static_cast<int>(static_cast<uint32_t>(v) << (bits & 31)); }

// Screen position and depth of vertex j.
inline void project_vertex(TOBJECT* obj, int j, const matrix& a, const matrix& b, int dx, int dy, int dz) {
    const TVERTEX3D& v = obj->vertex3d[j];
    // The object's own rotation comes first, then the offset from camera to object, and only then
    // the camera's rotation. The offset is in world axes, so it has to be added between the two
    // turns.
    int xw = wadd(dot3(a.m11, a.m12, a.m13, v.x, v.y, v.z), dx);
    int yw = wadd(dot3(a.m21, a.m22, a.m23, v.x, v.y, v.z), dy);
    int zw = wadd(dot3(a.m31, a.m32, a.m33, v.x, v.y, v.z), dz);
    int xt = dot3(b.m11, b.m12, b.m13, xw, yw, zw);
    int yt = dot3(b.m21, b.m22, b.m23, xw, yw, zw);
    int zt = dot3(b.m31, b.m32, b.m33, xw, yw, zw);
    // This is the squared distance from the camera, not the depth, and it is the key the triangles
    // are sorted by. The sum can wrap to a negative number for distant points, so the sign is
    // dropped below.
    int zdist = wadd(wadd(wmul(xt, xt), wmul(yt, yt)), wmul(zt, zt));
    TVERTEX2D& p = obj->vertex2d[j];
    p.zdist = zdist < 0 ? wneg(zdist) : zdist;
    // Avoids a division by zero for a point level with the camera. It comes after zdist, so the
    // sort key still uses the true depth. Negative depths are divided as they are, with no
    // clipping here.
    if (zt == 0) zt = 1;
    // Perspective division with a scale of 256 about the centre of a 320x200 screen. For xt = 50
    // and zt = 200, 12800 / 200 = 64, so x is 224.
    p.x = wadd(wdiv(wmul(xt, 256), zt), 160);
    p.y = wadd(wdiv(wmul(yt, 256), zt), 100);
}

// Gouraud brightness of vertex j: the normal's z turned by the object alone.
inline void light_vertex(TOBJECT* obj, int j, const matrix& a) {
    const TVERTEX3D& v = obj->vertex3d[j];
    int l = dot3(a.m31, a.m32, a.m33, v.nx, v.ny, v.nz);
    // Scaled so that a normal lying fully along z gives 256, which the cap below holds at 255.
    // Dropping the sign lights normals pointing either way alike. The divisor is at least 1 once
    // precalc_vertex_normal has run, so that must come first.
    int g = wmul(l, 256);
    if (g < 0) g = wneg(g);
    int lum = wdiv(g, v.modulo_normale);
    obj->vertex2d[j].gouraud_lum = lum > 255 ? 255 : lum;
}

void project_plain(TOBJECT* obj, const matrix& a, const matrix& b, int dx, int dy, int dz) {
    for (int j = 0; j < obj->num_vertex; j++) project_vertex(obj, j, a, b, dx, dy, dz);
}

// The AVX2 forms finish their leftover vertices with the same per-vertex functions as the plain
// loops, so a change to the arithmetic must be made in both or the results will differ within one
// object.
void light_plain(TOBJECT* obj, const matrix& a) {
    for (int j = 0; j < obj->num_vertex; j++) light_vertex(obj, j, a);
}

#if defined(QUILLON_X86_PATHS)
// Eight vertices a step. Lane products and sums wrap at 32 bits as the plain ones do,
// and the divisions go through double: the quotient of two 32-bit integers rounded to
// double never crosses an integer, so truncating it is the integer division (and
// INT_MIN / -1 converts to INT_MIN, the wrapped result). The vertices are read with
// gathers (a vertex is nine ints) and written field by field.
__attribute__((target("avx2"))) inline __m256i dot3_avx2(int a, int b, int c, __m256i x, __m256i y, __m256i z) {
    const __m256i s = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(a), x),
                                                        _mm256_mullo_epi32(_mm256_set1_epi32(b), y)),
                                       _mm256_mullo_epi32(_mm256_set1_epi32(c), z));
    // Shifted after the sum, as in dot3, so that both paths agree to the last bit.
    return _mm256_srai_epi32(s, 9);
}

// A 256-bit register holds only four doubles, so the eight lanes are divided in two halves and
// joined again in their original order.
__attribute__((target("avx2"))) inline __m256i div_avx2(__m256i n, __m256i d) {
    const __m128i lo = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)),
                                                         _mm256_cvtepi32_pd(_mm256_castsi256_si128(d))));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)),
                                                         _mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1))));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

constexpr int vertex_ints = sizeof(TVERTEX3D) / sizeof(int);
// The gathers address fields by their int position: 0 to 2 for the point, 3 to 5 for the normal, 6
// for its length. This check catches a change of size but not a reordering of fields.
static_assert(sizeof(TVERTEX3D) == 9 * sizeof(int) && sizeof(TVERTEX2D) == 4 * sizeof(int));

__attribute__((target("avx2"))) void project_avx2(TOBJECT* obj, const matrix& a, const matrix& b, int dx, int dy, int dz) {
    const int* base = reinterpret_cast<const int*>(obj->vertex3d);
    // Offsets in ints of the same field in eight successive vertices: 0, 9, 18 and so on to 63.
    // The gathers' scale of 4 turns them into bytes.
    const __m256i lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(vertex_ints));
    const __m256i one = _mm256_set1_epi32(1);
    int j = 0;
    // Only whole groups of eight run here. With 20 vertices, j takes 0 and 8, and the loop at the
    // end handles 16 to 19.
    for (; j + 8 <= obj->num_vertex; j += 8) {
        const int* v = base + j * vertex_ints;
        const __m256i x = _mm256_i32gather_epi32(v, lanes, 4);
        const __m256i y = _mm256_i32gather_epi32(v + 1, lanes, 4);
        const __m256i z = _mm256_i32gather_epi32(v + 2, lanes, 4);
        const __m256i xw = _mm256_add_epi32(dot3_avx2(a.m11, a.m12, a.m13, x, y, z), _mm256_set1_epi32(dx));
        const __m256i yw = _mm256_add_epi32(dot3_avx2(a.m21, a.m22, a.m23, x, y, z), _mm256_set1_epi32(dy));
        const __m256i zw = _mm256_add_epi32(dot3_avx2(a.m31, a.m32, a.m33, x, y, z), _mm256_set1_epi32(dz));
        const __m256i xt = dot3_avx2(b.m11, b.m12, b.m13, xw, yw, zw);
        const __m256i yt = dot3_avx2(b.m21, b.m22, b.m23, xw, yw, zw);
        __m256i zt = dot3_avx2(b.m31, b.m32, b.m33, xw, yw, zw);
        const __m256i zdist = _mm256_abs_epi32(_mm256_add_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(xt, xt), _mm256_mullo_epi32(yt, yt)), _mm256_mullo_epi32(zt, zt)));
        // Lanes whose depth is zero take 1, the others keep their value; as in the plain form,
        // zdist has already been computed.
        zt = _mm256_blendv_epi8(zt, one, _mm256_cmpeq_epi32(zt, _mm256_setzero_si256()));
        const __m256i px = _mm256_add_epi32(div_avx2(_mm256_slli_epi32(xt, 8), zt), _mm256_set1_epi32(160));
        const __m256i py = _mm256_add_epi32(div_avx2(_mm256_slli_epi32(yt, 8), zt), _mm256_set1_epi32(100));
        alignas(32) int ox[8], oy[8], oz[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(ox), px);
        _mm256_store_si256(reinterpret_cast<__m256i*>(oy), py);
        _mm256_store_si256(reinterpret_cast<__m256i*>(oz), zdist);
        // Stored field by field because gouraud_lum shares the structure and must not be
        // overwritten.
        for (int k = 0; k < 8; k++) {
            TVERTEX2D& p = obj->vertex2d[j + k];
            p.x = ox[k], p.y = oy[k], p.zdist = oz[k];
        }
    }
    for (; j < obj->num_vertex; j++) project_vertex(obj, j, a, b, dx, dy, dz);
}

__attribute__((target("avx2"))) void light_avx2(TOBJECT* obj, const matrix& a) {
    const int* base = reinterpret_cast<const int*>(obj->vertex3d);
    const __m256i lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(vertex_ints));
    int j = 0;
    for (; j + 8 <= obj->num_vertex; j += 8) {
        const int* v = base + j * vertex_ints;
        const __m256i nx = _mm256_i32gather_epi32(v + 3, lanes, 4);
        const __m256i ny = _mm256_i32gather_epi32(v + 4, lanes, 4);
        const __m256i nz = _mm256_i32gather_epi32(v + 5, lanes, 4);
        const __m256i modulo = _mm256_i32gather_epi32(v + 6, lanes, 4);
        const __m256i g = _mm256_abs_epi32(_mm256_slli_epi32(dot3_avx2(a.m31, a.m32, a.m33, nx, ny, nz), 8));
        const __m256i lum = _mm256_min_epi32(div_avx2(g, modulo), _mm256_set1_epi32(255));
        alignas(32) int ol[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(ol), lum);
        for (int k = 0; k < 8; k++) obj->vertex2d[j + k].gouraud_lum = ol[k];
    }
    for (; j < obj->num_vertex; j++) light_vertex(obj, j, a);
}
#endif

// The two kernels of a path are switched together, so projection and lighting use the same
// instruction set.
struct projection_path {
    const char* name;
    bool (*runs)();
    void (*project)(TOBJECT* obj, const matrix& a, const matrix& b, int dx, int dy, int dz);
    void (*light)(TOBJECT* obj, const matrix& a);
};

const projection_path projection_paths_table[] = {
    {"plain", path_always, project_plain, light_plain},
#if defined(QUILLON_X86_PATHS)
    {"avx2", path_has_avx2, project_avx2, light_avx2},
#endif
};

// Initialised at compile time, so it is ready even for code that runs during static initialisation
// elsewhere.
constinit path_table<projection_path> projection_table(projection_paths_table);

}  // namespace

std::vector<const char*> convert_vertex3d_to_vertex2d_paths() { return projection_table.names(); }

bool convert_vertex3d_to_vertex2d_path_select(const char* name) { return projection_table.select(name); }

const char* convert_vertex3d_to_vertex2d_path_current() { return projection_table.current().name; }

// Fills vertex2d, then the shading inputs, then the triangle depth keys, which need the finished
// zdist values. The camera angles must be in 0..359 so that 359 minus each stays inside the
// tables.
void convert_vertex3d_to_vertex2d(TOBJECT* obj, TCAMERA camera) {
    const matrix a = rotation(obj->rx0, obj->ry0, obj->rz0);
    // 359 minus each angle, not 360: the original camera is always a degree off.
    const matrix b = rotation(359 - camera.rx0, 359 - camera.ry0, 359 - camera.rz0);
    const int dx = wsub(obj->x0, camera.x0), dy = wsub(obj->y0, camera.y0), dz = wsub(obj->z0, camera.z0);
    const projection_path& path = projection_table.current();
    path.project(obj, a, b, dx, dy, dz);
    // Gouraud wins when both flags are set, and the environment coordinates then keep their old
    // values.
    if (obj->rt_gouraud) {
        path.light(obj, a);
    } else if (obj->rt_env) {
        for (int j = 0; j < obj->num_vertex; j++) {
            TVERTEX3D& v = obj->vertex3d[j];
            int eu = dot3(a.m11, a.m12, a.m13, v.nx, v.ny, v.nz);
            int ev = dot3(a.m21, a.m22, a.m23, v.nx, v.ny, v.nz);
            // Maps a normal component from -1..1 onto the map's width. For a width of 256 the
            // shift is 7: a component equal to the full length gives 128 + 128 = 256, which the
            // limit below brings to 255, and its opposite gives 0.
            v.envu = wadd(wdiv(shl(eu, obj->envwidthbits - 1), v.modulo_normale), obj->envwidth >> 1);
            v.envv = wadd(wdiv(shl(ev, obj->envheightbits - 1), v.modulo_normale), obj->envheight >> 1);
            if (v.envu > obj->envwidth - 1) v.envu = obj->envwidth - 1;
            if (v.envv > obj->envheight - 1) v.envv = obj->envheight - 1;
        }
    }
    if (rt_sort_type != 0) {
        for (int t = 0; t < obj->num_tria; t++) {
            TTRIA& tr = obj->tria[t];
            // The sum of the three distances, not their mean: sorting needs only the order, so the
            // division is spared.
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
    // Must follow the sort: without a depth buffer the triangles are painted from the last entry
    // to the first, so their order in the array decides which ones end up on top.
    dis_all_tria(obj);
}

namespace {

// Serves objects and cameras alike through their common field names. A cur_key outside the track
// leaves the pose alone. Both tracks are indexed under the one total_key, so neither may be
// shorter than that.
template <typename T>
void apply_key(T* who) {
    if (who->cur_key < 0 || who->cur_key >= who->total_key) return;
    // Slots without a key hold num_key -1 and keep the previous pose; nothing is interpolated.
    // With keys at 0 and 10, frames 1 to 9 repeat the position of key 0 when played in order.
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

// Tests depth only, so an object far to the side still counts as visible. The radius must already
// have been set by precalc_objradius.
int oggetto_visibile(TOBJECT* obj, TCAMERA camera) {
    int dx = wsub(obj->x0, camera.x0), dy = wsub(obj->y0, camera.y0), dz = wsub(obj->z0, camera.z0);
    int t = wadd(wmul(dy, sinn[camera.rx0]), wmul(dz, coss[camera.rx0])) >> 9;
    int zc = wadd(wmul(t, coss[camera.ry0]), wmul(dx, sinn[camera.ry0])) >> 9;
    // Accepted depths run from z_far up to z_near, so z_far is the smaller number. With limits
    // -500 and -10, a radius of 50 and zc = 30, the sphere spans -20 to 80 and passes; touching a
    // limit is enough.
    return (wsub(zc, obj->radius) <= camera.z_near && wadd(zc, obj->radius) >= camera.z_far) ? 1 : 0;
}

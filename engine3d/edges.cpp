// Edge interpolators: walk one triangle edge row by row, widening each row's span in
// scan and recording the attributes at its ends. All values are 16.16 (zdist whole);
// increments are one truncating division per attribute, with no sub-pixel correction.
#include <cstdint>

#include "engine3d/draw.h"
#include "engine3d/wrap.h"

namespace {

// Walks a triangle edge from its upper to its lower vertex and merges it into the shared scan
// rows. Each public function instantiates interpola with a mask of these bits, which picks the
// attributes carried along with x. dis_tria resets lx and rx of the triangle's rows first, then
// calls the current interpolator for its three edges. After that each touched row holds its
// leftmost and rightmost x with their attributes, ready for the span filler.
enum attr : unsigned { a_tex = 1, a_gour = 2, a_env = 4, a_zbuf = 8 };

// Shifting as unsigned keeps negative coordinates well defined, and the mask keeps the count in
// 0..31.
inline int shl(int v, int bits) { return static_cast<int>(static_cast<uint32_t>(v) << (bits & 31)); }

// One carried value: its current value and its per-row increment.
struct walk {
    int val, inc;
    // Truncation can leave the walk just short of bottom: 0 to 655360 over 3 rows steps by 218453
    // and ends at 655359.
    void start(int top, int bottom, int numy) {
        val = top;
        inc = wdiv(wsub(bottom, top), numy);
    }
    void skip(int rows) { val = wadd(val, wmul(inc, rows)); }
    void step() { val = wadd(val, inc); }
};

template <unsigned A>
void interpola(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj) {
    int top = v1, bot = v2, ttop = vtx1, tbot = vtx2;
    // Texture indices swap with the vertices, since they index a separate array.
    if (obj->vertex2d[v2].y < obj->vertex2d[v1].y) {
        top = v2, bot = v1, ttop = vtx2, tbot = vtx1;
    }
    const TVERTEX2D& pt = obj->vertex2d[top];
    const TVERTEX2D& pb = obj->vertex2d[bot];
    int ytop = pt.y, ybot = pb.y;
    const int numy = wsub(ybot, ytop);
    if (numy == 0) return;   // horizontal: the other two edges cover its row

    walk x, u, v, eu, ev, g, z;
    x.start(wmul(pt.x, 65536), wmul(pb.x, 65536), numy);
    if constexpr ((A & a_tex) != 0) {
        const TVXVERTEX& a = obj->vxvertex[ttop];
        const TVXVERTEX& b = obj->vxvertex[tbot];
        // With a 256-wide texture the shift is 8, so u = 100 starts at 25600.
        u.val = shl(a.u, obj->texwidthbits);
        u.inc = wdiv(shl(wsub(b.u, a.u), obj->texwidthbits), numy);
        v.val = shl(a.v, obj->texheightbits);
        v.inc = wdiv(shl(wsub(b.v, a.v), obj->texheightbits), numy);
    }
    if constexpr ((A & a_env) != 0) {
        const TVERTEX3D& a = obj->vertex3d[top];
        const TVERTEX3D& b = obj->vertex3d[bot];
        eu.start(wmul(a.envu, 65536), wmul(b.envu, 65536), numy);
        ev.start(wmul(a.envv, 65536), wmul(b.envv, 65536), numy);
    }
    if constexpr ((A & a_gour) != 0) g.start(wmul(pt.gouraud_lum, 65536), wmul(pb.gouraud_lum, 65536), numy);
    // Without fraction bits small slopes vanish: 100 to 109 over 10 rows has increment 0.
    if constexpr ((A & a_zbuf) != 0) z.start(pt.zdist, pb.zdist, numy);

    auto each = [&](auto&& fn) {
        fn(x);
        if constexpr ((A & a_tex) != 0) fn(u), fn(v);
        if constexpr ((A & a_env) != 0) fn(eu), fn(ev);
        if constexpr ((A & a_gour) != 0) fn(g);
        if constexpr ((A & a_zbuf) != 0) fn(z);
    };

    // The increments still come from the full height. An edge from y = -5 to 15 with x going 0 to
    // 20 steps one pixel per row and enters row 0 at x = 5.
    if (ytop < 0) {
        // Values at row 0 are those of the uninterrupted walk from the top corner.
        const int rows = wneg(ytop);
        each([&](walk& w) { w.skip(rows); });
        ytop = 0;
    }
    if (ybot > 199) ybot = 199;
    for (int y = ytop; y <= ybot; y++) {
        TSCAN& s = scan[y];
        if (x.val < s.lx) {
            s.lx = x.val;
            if constexpr ((A & a_tex) != 0) s.lu = u.val, s.lv = v.val;
            if constexpr ((A & a_env) != 0) s.lenvu = eu.val, s.lenvv = ev.val;
            if constexpr ((A & a_gour) != 0) s.lgouraud_lum = g.val;
            if constexpr ((A & a_zbuf) != 0) s.lzdist = z.val;
        }
        // Not an else: the first edge to reach a reset row must set both ends.
        if (x.val > s.rx) {
            s.rx = x.val;
            if constexpr ((A & a_tex) != 0) s.ru = u.val, s.rv = v.val;
            if constexpr ((A & a_env) != 0) s.renvu = eu.val, s.renvv = ev.val;
            if constexpr ((A & a_gour) != 0) s.rgouraud_lum = g.val;
            if constexpr ((A & a_zbuf) != 0) s.rzdist = z.val;
        }
        each([](walk& w) { w.step(); });
    }
}

}  // namespace

void interpola_lato_texture(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj) {
    interpola<a_tex>(v1, v2, vtx1, vtx2, obj);
}

void interpola_lato_texture_gouraud(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj) {
    interpola<a_tex | a_gour>(v1, v2, vtx1, vtx2, obj);
}

// The texture indices are passed on but never read under this mask.
void interpola_lato_env(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj) {
    interpola<a_env>(v1, v2, vtx1, vtx2, obj);
}

void interpola_lato_texture_env(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj) {
    interpola<a_tex | a_env>(v1, v2, vtx1, vtx2, obj);
}

void interpola_lato_texture_zbuf(int v1, int v2, int vtx1, int vtx2, TOBJECT* obj) {
    interpola<a_tex | a_zbuf>(v1, v2, vtx1, vtx2, obj);
}

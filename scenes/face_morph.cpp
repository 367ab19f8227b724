// The seventh effect: the head morphing between eight faces until the cue.
#include "scenes/face_morph.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "engine3d/script.h"
#include "engine3d/universes.h"
#include "engine3d/wrap.h"
#include "main/memory.h"
#include "main/music.h"
#include "main/shared_tables.h"
#include "video/frames.h"

// Shows a head that turns gently while its vertices slide from one face to the next, until
// curr_effect passes 9. Setup checks the objects, allocates the two work arrays and prepares the
// morph from face 0 to face 1. Each frame then adds the increments in aummorph to the running
// values in cormorph, both scaled by 65536, and writes the whole parts into the shown object
// before it is drawn. When a morph has used up its steps, the increments are worked out anew for
// the next pair of faces.
TVERTEX3D* cormorph = nullptr;
TVERTEX3D* aummorph = nullptr;
// Also the length of both work arrays, so it changes only together with their allocation.
int numvertexmorph = 0;
int morphsteps = 0;

namespace {

constexpr int num_faces = 8;
constexpr int shown_face = 8;   // the object whose vertices are overwritten

// A step count below 1 would divide by zero and never end its morph; it is taken as
// 1, a jump to the target face.
int steps_of(int face) { return morphs[face] < 1 ? 1 : morphs[face]; }

// Position and normal are interpolated alike, so one inner loop over these member pointers serves
// both.
constexpr int TVERTEX3D::*morph_fields[6] = {&TVERTEX3D::x,  &TVERTEX3D::y,  &TVERTEX3D::z,
                                             &TVERTEX3D::nx, &TVERTEX3D::ny, &TVERTEX3D::nz};

}  // namespace

// Going from x = 10 to x = 20 in 4 steps stores 655360 in cormorph and 163840, or 2.5 a step, in
// aummorph. Starting from the exact source face drops any rounding left by the previous morph.
void calc_aummorph(int obj1index, int obj2index) {
    const TVERTEX3D* from = scenamorph.oggetti[obj1index].vertex3d;
    const TVERTEX3D* to = scenamorph.oggetti[obj2index].vertex3d;
    const int steps = morphsteps < 1 ? 1 : morphsteps;
    for (int i = 0; i < numvertexmorph; ++i)
        for (auto f : morph_fields) {
            aummorph[i].*f = wdiv(wmul(wsub(to[i].*f, from[i].*f), 65536), steps);
            cormorph[i].*f = wmul(from[i].*f, 65536);
        }
}

void do_aummorph(int objindex) {
    TVERTEX3D* v = scenamorph.oggetti[objindex].vertex3d;
    for (int i = 0; i < numvertexmorph; ++i)
        for (auto f : morph_fields) {
            cormorph[i].*f = wadd(cormorph[i].*f, aummorph[i].*f);
            // The shift rounds down: 10 to 20 in 4 steps shows 12, 15, 17, 20. The fraction stays
            // in cormorph, so it is not lost between frames.
            v[i].*f = cormorph[i].*f >> 16;
        }
}

void facemorph_check() {
    // Every face is read (and the shown one written) at the first face's vertex count.
    const char* script = scenamorph.nomefileos;
    // Tested first, because the lines below index objects 0 to 8.
    if (scenamorph.num_object <= shown_face)
        scene_fatal(script, "The morph needs " + std::to_string(shown_face + 1) + " objects, the script has " +
                                std::to_string(scenamorph.num_object));
    const TOBJECT& first = scenamorph.oggetti[0];
    for (int k = 0; k <= shown_face; ++k) {
        const TOBJECT& o = scenamorph.oggetti[k];
        if (o.vertex3d == nullptr || o.num_vertex < 1)
            scene_fatal(script, std::string("Object ") + o.nome + " has no vertices to morph");
        if (o.num_vertex < first.num_vertex)
            scene_fatal(script, std::string("Object ") + o.nome + " has " + std::to_string(o.num_vertex) + " of the " +
                                    std::to_string(first.num_vertex) + " vertices of " + first.nome);
    }
}

void facemorph_setup(morphstate* s) {
    facemorph_check();
    // Borrowed only for its vertex count; the shown object replaces it further down.
    s->alias = scenamorph.oggetti[0];
    numvertexmorph = s->alias.num_vertex;

    std::free(aummorph);
    std::free(cormorph);
    aummorph = static_cast<TVERTEX3D*>(calloc_or_quit(numvertexmorph, sizeof(TVERTEX3D), "the face morph"));
    cormorph = static_cast<TVERTEX3D*>(calloc_or_quit(numvertexmorph, sizeof(TVERTEX3D), "the face morph"));

    TCAMERA& cam = scenamorph.camera;
    cam.x0 = 0;
    cam.y0 = -100;
    cam.z0 = 2340;
    cam.z_near = -500;
    cam.z_far = -10000;

    // The copy keeps the object's vertex3d pointer, so what do_aummorph writes into object 8
    // appears in the alias too.
    s->alias = scenamorph.oggetti[shown_face];
    s->alias.x0 = 0;
    s->alias.y0 = 0;
    s->alias.z0 = 10;

    FORCE2SIDED = 0;
    rt_sort_type = 1;
    new_render_type(&s->alias);

    // Has to be set before calc_aummorph, which divides by it.
    morphsteps = steps_of(1);
    calc_aummorph(0, 1);
    s->numfaccia = 1;
    s->oldfaccia = 0;
    s->cont2 = 0;
    s->cont = 9;

    // An earlier effect presenting through the averaging blit may have moved
    // vesabuffer off the first frame; draw where blitnoblur will look.
    dest_3d = vesabuffer;
}

void facemorph_step(morphstate* s) {
    // Tested before the step, so the target face gets its frame first: with 4 steps, calls 1 to 4
    // show the morph and call 5 makes the first step of the next.
    if (s->cont2 == morphsteps) {
        s->oldfaccia = s->numfaccia;
        s->numfaccia = s->oldfaccia == num_faces - 1 ? 0 : s->oldfaccia + 1;
        morphsteps = steps_of(s->numfaccia);
        calc_aummorph(s->oldfaccia, s->numfaccia);
        s->cont2 = 0;
    }
    s->cont2 += 1;
    s->cont += 1;
    do_aummorph(shown_face);

    const double cont = s->cont;
    // The swing stays within 70..110, and the other two within 160..200, so no wrapping is needed.
    // The first frame has cont = 10: 20 * sin(0.5) is 9.59, cut to 9, giving 99.
    s->alias.rx0 = static_cast<int>(20 * std::sin(cont / 20)) + 90;
    s->alias.ry0 = static_cast<int>(20 * std::sin(cont / 23)) + 180;
    s->alias.rz0 = static_cast<int>(20 * std::sin(cont / 18)) + 180;
}

void facemorph() {
    morphstate s;
    facemorph_setup(&s);
    while (curr_effect <= 9) {
        std::memset(dest_3d, 0, frame_bytes);
        facemorph_step(&s);
        draw_object(&s.alias, scenamorph.camera);
        blitnoblur();
    }
}

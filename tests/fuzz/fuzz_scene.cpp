// Fuzzes a scene's archive and script together through the show's own load sequence,
// then draws frames of the scene that uses them: the boat, the logo or the faces.
// Input: one byte choosing the scene, a 16-bit little-endian script length, the
// script, then the archive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "engine3d/universes.h"
#include "fatal_exit.h"
#include "main/preload.h"
#include "main/shared_tables.h"
#include "scenes/boat.h"
#include "scenes/face_morph.h"
#include "scenes/logo.h"
#include "video/frames.h"

namespace {

// One block holds four frames back to back; LLVMFuzzerInitialize points the vesabuf entries into
// it, so it must not be resized afterwards.
std::vector<unsigned char> frames(frame_block_bytes);
std::vector<unsigned char> logo_env(logo_envmap_bytes);

// Opening with "wb" empties the file first, so a zero-length script or archive still replaces what
// the previous input left under that name.
void write_file(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// What the readers allocate for a universe (nothing is released in the show).
void free_universe(TUNIVERSE* u) {
    // Walks every slot, used or not: free() ignores null, so slots that were never filled cost
    // nothing.
    for (int i = 0; i < max_resources; i++) {
        std::free(u->risvertex3d[i].vertex3d);
        std::free(u->ristria[i].tria);
        std::free(u->risvxvertex[i].vxvertex);
        std::free(u->ristxvertex[i].txvertex);
        std::free(u->riskeypos[i].keypos);
        std::free(u->riskeyrot[i].keyrot);
        std::free(u->ristexture[i].texture);
        std::free(u->risenvmap[i].envmap);
    }
    for (int i = 0; i < max_objects; i++) std::free(u->oggetti[i].vertex2d);
    // Clears the freed pointers, so the next input loads into an empty universe and a later call
    // cannot free them twice.
    std::memset(static_cast<void*>(u), 0, sizeof *u);
}

void draw_boat() {
    barcastate s;
    barca_setup(&s);
    for (int cont = 1; cont <= barca_frames; ++cont) {
        s.cont = cont;
        barca_course(&s);
        // The course advances on every count, but drawing happens only at 1, 161, 321 and so on,
        // which keeps one input quick.
        if (cont % 160 == 1) draw_object(&s.alias, scenabarca.camera);
    }
}

void draw_logo() {
    logostate s;
    logo_setup(&s, logo_env.data());
    for (int i = 0; i < 3; ++i) {
        logo_plasma(&s, vesabuffer);
        logo_tumble(&s);
        draw_object(&s.alias, scenalogo.camera);
    }
    logo_settle(&s);
    draw_object(&s.alias, scenalogo.camera);
}

void draw_faces() {
    morphstate s;
    facemorph_setup(&s);
    for (int i = 0; i < 3; ++i) {
        facemorph_step(&s);
        draw_object(&s.alias, scenamorph.camera);
    }
}

// The row order decides which scene a first byte picks: 0 is the boat, 1 the logo, 2 the faces,
// and 3 the boat again.
struct scene_files {
    TUNIVERSE* univ;
    const char* dat;
    const char* os;
    void (*draw)();
} scenes[] = {
    {&scenabarca, "BARCA.DAT", "BARCA.OS", draw_boat},
    {&scenalogo, "LOGO.DAT", "LOGO.OS", draw_logo},
    {&scenamorph, "FACE.DAT", "FACE.OS", draw_faces},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_scratch_dir();
    for (int k = 0; k < 4; ++k) vesabuf[k] = frames.data() + k * frame_bytes;
    vesabuffer = vesabuf[0];
    dest_3d = vesabuffer;
    calcsincos();
    tables();
    precalc_sinn_coss();
    calc_lightmap();
    envlogo = static_cast<unsigned char*>(std::calloc(64000, 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::in_scratch here;
    if (size < 3) return 0;
    const scene_files& sc = scenes[data[0] % 3];
    // Bytes 0x10, 0x01 ask for 272 script bytes; with a 100-byte input that is cut to 97, leaving
    // the archive empty.
    const size_t script = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    write_file(sc.os, data + 3, script);
    write_file(sc.dat, data + 3 + script, size - 3 - script);
    dest_3d = vesabuffer;
    // The scene is drawn only if loading came through; the universe is freed either way.
    if (fuzz::survives([&] { loaduniverse(sc.univ, sc.dat, sc.os); })) fuzz::survives(sc.draw);
    free_universe(sc.univ);
    return 0;
}

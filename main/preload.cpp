// The preload: takes the data directory, starts the music system, then reads every
// picture and scene and builds the shared tables behind the loader banner.
#include "main/preload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine3d/archive.h"
#include "engine3d/engine_setup.h"
#include "engine3d/script.h"
#include "engine3d/universes.h"
#include "main/music.h"
#include "main/shared_tables.h"
#include "platform/files/data_dir.h"
#include "platform/sound/midas.h"
#include "res/loaders.h"
#include "scenes/drawn_objects.h"
#include "scenes/face_morph.h"

namespace {

// Cleared memory: short picture files and unwritten guard bytes then read as black.
template <typename T = unsigned char>
T* allocate(std::size_t bytes) {
    void* p = std::calloc(1, bytes);
    if (!p) {
        std::fprintf(stderr, "quillon: out of memory\n");
        qbxerror(0);
    }
    return static_cast<T*>(p);
}

}  // namespace

void loaduniverse(TUNIVERSE* univ, const char* dat, const char* os) {
    azzera_universo(univ);
    std::snprintf(univ->nomefiledat, sizeof univ->nomefiledat, "%s", dat);
    carica_risorse(univ);
    std::snprintf(univ->nomefileos, sizeof univ->nomefileos, "%s", os);
    carica_oggetti_scena(univ);
    for (const scene_drawn_object& d : scene_drawn_objects)
        if (std::strcmp(d.script, os) == 0) check_drawn_object(univ, d.object, d.paints_env_map);
    init_universe(univ);
}

void preload(const std::string& data_dir) {
    // As in the original the show goes on when the directory is missing: the first file
    // that is not found then ends it with its own message.
    std::string error;
    if (!data_dir_enter(data_dir, error)) std::fprintf(stderr, "quillon: %s\n", error.c_str());
    std::printf("Intialising Music system\n");
    MIDASstartup();
    if (!MIDASdetectSoundCard() || !MIDASconfig()) qbxerror(3);
    MIDASinit();
    ::module = MIDASloadModule("quillon.xm");
    if (!::module) qbxerror(4);
    check_module_cues("quillon.xm");

    std::printf("                       \n");
    std::printf("  ___Quillon_v0.001___ \n");
    std::printf(" |~~~~~~~~~~~~~~~~~~~~ \n");
    std::printf(" | --Loader System--   \n");
    std::printf(" |                     \n");
    std::fflush(stdout);

    calcsincos();
    tables();

    buffer1 = allocate(192000);
    auto* block = allocate<int>(512000);
    water[0] = block;
    water[1] = block + 64000;
    hmap = allocate(65793);
    textmap = allocate(131072);

    foglie = allocate(192000);
    loadraw(320, 600, foglie, "foglie.raw");
    buffer = allocate(192000);
    loadraw(320, 600, buffer, "sfondo.raw");
    emap = allocate(49152);
    loadraw(384, 128, emap, "plasti.raw");
    initsprites();
    emap1 = allocate(16384);
    loadqbx(128, 128, emap1, "emap.qbx");

    calclmap();

    tex = allocate(131072);
    loadraw(256, 256, tex + 65536, "grid.raw");
    loadqbx(256, 256, tex, "tunnel.qbx");
    textorg = allocate(65536);
    std::memcpy(textorg, tex, 65536);

    zoccola = allocate(192000);
    loadraw(320, 600, zoccola, "zoccola.raw");
    font = allocate(32768);
    loadraw(2048, 16, font, "font.raw");

    map = allocate<int>(64000 * sizeof(int));
    calcmap(map);
    map1 = allocate<int>(65536 * sizeof(int));
    calcmap1(map1);

    lens = allocate(256);
    loadraw(16, 16, lens, "luceuni.raw");
    cmap = allocate(197379);
    loadraw(256, 768, cmap, "cmap.raw");

    loaduniverse(&scenabarca, "BARCA.DAT", "BARCA.OS");
    envlogo = allocate(64000);
    loadraw(320, 200, envlogo, "image1.raw");
    loaduniverse(&scenalogo, "LOGO.DAT", "LOGO.OS");
    loaduniverse(&scenamorph, "FACE.DAT", "FACE.OS");
    facemorph_check();

    // The zoom blur reads its picture when it starts, three minutes in: bad data there
    // is found now, before the show, by the same reader.
    unsigned char* zoom_picture = allocate(192000);
    loadraw(320, 600, zoom_picture, "black.raw");
    std::free(zoom_picture);
}

// `qdata check`: the scene as the show will see it, read by the engine's readers.
#include "scene_check.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine3d/archive.h"
#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/script.h"
#include "scenes/drawn_objects.h"

void load_scene(TUNIVERSE* univ, const std::string& script_path, const std::string& archive_path) {
    namespace fs = std::filesystem;
    const fs::path script(script_path), archive(archive_path);
    const std::string sname = script.filename().string(), aname = archive.filename().string();
    if (sname.size() > 11 || aname.size() > 11)
        throw std::runtime_error("file names of scenes have at most 11 characters (" + sname + ", " + aname + ")");
    std::error_code ec;
    const fs::path sdir = fs::absolute(script.parent_path().empty() ? fs::path(".") : script.parent_path(), ec);
    const fs::path adir = fs::absolute(archive.parent_path().empty() ? fs::path(".") : archive.parent_path(), ec);
    if (!fs::equivalent(sdir, adir, ec)) throw std::runtime_error("the script and its archive must be in the same directory, as in the show");
    // The engine opens both by bare name in the current directory, as the show does in "data".
    const fs::path back = fs::current_path();
    if (chdir(adir.c_str()) != 0) throw std::runtime_error("cannot enter " + adir.string());
    azzera_universo(univ);
    std::strcpy(univ->nomefiledat, aname.c_str());
    carica_risorse(univ);
    std::strcpy(univ->nomefileos, sname.c_str());
    carica_oggetti_scena(univ);
    init_universe(univ);
    if (chdir(back.c_str()) != 0) throw std::runtime_error("cannot return to " + back.string());
}

const char* render_type_name(const TOBJECT& o) {
    const bool T = o.rt_texture, E = o.rt_env, G = o.rt_gouraud, D = o.rt_depth, Z = rt_zbuf;
    if (T && !E && !G && Z && !D) return "texture, depth-buffered";
    if (T && !E && G && !Z && !D) return "texture + gouraud";
    if (T && E && !G && !Z && !D) return "texture + environment map";
    if (!T && E && !G && !Z && !D) return "environment map";
    if (T && !E && !G && !Z && !D) return "texture";
    return nullptr;
}

int check_scene(const std::string& script_path, const std::string& archive_path) {
    static TUNIVERSE univ;
    load_scene(&univ, script_path, archive_path);
    // One of the show's scenes: its drawn object must pass the show's own load check.
    for (const scene_drawn_object& d : scene_drawn_objects)
        if (strcasecmp(d.script, univ.nomefileos) == 0) check_drawn_object(&univ, d.object, d.paints_env_map);
    int status = 0;
    std::printf("%s with %s: %d object%s\n", univ.nomefileos, univ.nomefiledat, univ.num_object, univ.num_object == 1 ? "" : "s");
    for (int i = 0; i < univ.num_object; ++i) {
        const TOBJECT& o = univ.oggetti[i];
        std::string flags;
        const char* names[6] = {"TEXTURE", "ENVMAP", "GOURAUD", "DEPTH", "FLAT", "WIRE"};
        const int vals[6] = {o.rt_texture, o.rt_env, o.rt_gouraud, o.rt_depth, o.rt_flat, o.rt_wire};
        for (int k = 0; k < 6; ++k)
            if (vals[k]) flags += std::string(flags.empty() ? "" : " ") + "*" + names[k];
        std::printf("  %3d %-15s vertices %4d  triangles %4d  texture vertices %4d  radius %6d\n", i, o.nome, o.num_vertex, o.num_tria, o.num_vxvertex, o.radius);
        std::printf("      flags: %s\n", flags.empty() ? "(none)" : flags.c_str());
        if (o.texture) std::printf("      texture %dx%d\n", o.texwidth, o.texheight);
        if (o.envmap) std::printf("      environment map %dx%d\n", o.envwidth, o.envheight);
        const char* rt = render_type_name(o);
        std::printf("      draws as: %s\n", rt ? rt : "nothing (no render type matches these flags)");
        if (rt == nullptr && o.num_tria > 0) status = 1;
        if (o.rt_texture && o.texture == nullptr && o.rt_env == 0) {
            std::printf("      problem: textured but no texture attached\n");
            status = 1;
        }
        if (o.num_vertex > max_object_vertices || o.num_tria > max_radix_triangles) {
            std::printf("      problem: beyond the data model's limits (%d vertices, %d triangles)\n", max_object_vertices, max_radix_triangles);
            status = 1;
        }
    }
    return status;
}

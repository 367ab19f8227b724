// `qdata check`: the scene as the show will see it, read by the engine's readers.
#include "scene_check.h"

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "dat_format.h"
#include "engine3d/archive.h"
#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/script.h"
#include "picture_convert.h"
#include "scenes/drawn_objects.h"
#include "text_file.h"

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

const scene_reach& scene_reach_of(const std::string& archive_path) {
    // Each limit is the smaller of the camera's nearest distance to the object's centre
    // less 500 and 26,750 less its farthest: the boat's course keeps it 12,300 to 17,650
    // from the camera, the logo stays 1,630 away, the heads 2,330. No camera distance
    // serves a radius above (26,750 - 500) / 2.
    static const struct {
        const char* file;
        scene_reach reach;
    } scenes[] = {
        {"BARCA.DAT", {"the boat scene's camera", 9100, 2460}},
        {"LOGO.DAT", {"the logo scene's camera", 1130, 810}},
        {"FACE.DAT", {"the face morph's camera", 1830, 930}},
    };
    static const scene_reach any{"any camera", 13100, 0};
    std::string name = std::filesystem::path(archive_path).filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& s : scenes)
        if (name == s.file) return s.reach;
    return any;
}

std::string too_large(const scene_reach& reach) {
    return std::string("larger than ") + reach.camera + " can draw (at most " + std::to_string(reach.max_radius) +
           (reach.shipped_radius ? "; the shipped model's is about " + std::to_string(reach.shipped_radius) : std::string()) + ")";
}

namespace {

int list_scene(const std::string& script_path, const std::string& archive_path) {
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
        const scene_reach& reach = scene_reach_of(archive_path);
        if (o.radius > reach.max_radius) std::printf("      warning: radius %d is %s\n", o.radius, too_large(reach).c_str());
    }
    return status;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The usual cause of a missing texture-vertex record: the mesh was built from an OBJ
// without texture coordinates, and the script is the textured boat's.
std::string texture_hint(const std::string& script_path, const std::string& archive_path, const std::string& message) try {
    std::vector<dat_record> records;
    std::string error;
    dat_list(read_file(archive_path), records, error);
    for (std::string line : read_text_lines(script_path)) {
        line = upper(line);
        line.erase(line.find_last_not_of(" \t") + 1);
        char ext[4];
        get_file_ext(line.c_str(), ext);
        if ((std::strcmp(ext, "RVX") != 0 && std::strcmp(ext, "RTX") != 0) || message.find(line) == std::string::npos) continue;
        const bool held = std::any_of(records.begin(), records.end(), [&](const dat_record& r) {
            return r.tag == ext && comp_names(line.c_str(), r.name.c_str()) == 0;
        });
        if (!held)
            return "\nqdata: hint: " + line + " is missing because the mesh's OBJ had no texture coordinates (vt) on every face; "
                   "draw the object with *ENVMAP and an ENV record (an envmap line in the manifest) instead of its RVX, RTX, TEX "
                   "and *TEXTURE lines, or add texture coordinates to the OBJ";
    }
    return "";
} catch (const std::exception&) {
    return "";   // a script or archive too broken to look into has no usual cause
}

}  // namespace

int check_scene(const std::string& script_path, const std::string& archive_path) {
    // The engine's readers stop the program on bad data, as in the show: they run in a
    // child whose output is kept, so that their message can be given in qdata's words.
    std::fflush(stdout);
    std::fflush(stderr);
    int fd[2];
    if (pipe(fd) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("cannot start the check: ") + std::strerror(errno));
    if (pid == 0) {
        close(fd[0]);
        dup2(fd[1], STDOUT_FILENO);
        close(fd[1]);
        int status = 1;
        try {
            status = list_scene(script_path, archive_path);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qdata: %s\n", e.what());
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    close(fd[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd[0], buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(fd[0]);
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0)
        if (errno != EINTR) throw std::runtime_error(std::string("lost the check: ") + std::strerror(errno));
    if (!WIFEXITED(raw)) throw std::runtime_error("the engine's readers stopped on signal " + std::to_string(WTERMSIG(raw)));
    const std::string header = "-- qbx DemoSystem Error:\n";
    if (out.compare(0, header.size(), header) == 0) {
        // The engine's message keeps the script line's own line feed; here it is one line.
        std::string message;
        for (char c : out.substr(header.size()))
            if (c != '\n') message += c;
        message.erase(0, message.find_first_not_of(" *:"));
        message.erase(message.find_last_not_of(' ') + 1);
        throw std::runtime_error(message + texture_hint(script_path, archive_path, message));
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return WEXITSTATUS(raw);
}

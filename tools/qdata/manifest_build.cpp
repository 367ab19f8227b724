// Manifest reader and OBJ importer for `qdata build`.
#include "manifest_build.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "dat_format.h"
#include "obj_import.h"
#include "png_io.h"
#include "scene_check.h"
#include "text_file.h"

namespace {

// The "file:line: " prefix is also what the handler in build_archive looks for to tell an error
// that already has its position.
[[noreturn]] void fail_at(const std::string& file, int line, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

// Makes one pass over the manifest, feeding each directive to the writer and gathering key lines
// until their track is complete. archive_path only selects the size limits for the warnings; the
// bytes are returned, not written.
std::vector<unsigned char> build_archive(const std::string& manifest_path, const std::string& archive_path,
                                         std::vector<build_note>& notes) {
    const std::vector<std::string> lines = read_text_lines(manifest_path);
    const scene_reach& reach = scene_reach_of(archive_path);
    const std::filesystem::path base = std::filesystem::path(manifest_path).parent_path();
    // Paths are relative to the manifest, not the working directory: "boat.obj" in art/show.txt
    // means art/boat.obj. An absolute path replaces the base.
    auto resolve = [&](const std::string& p) { return (base / p).string(); };
    dat_writer w;
    int line = 0;
    // A key track collects its "key" lines until the next directive.
    std::string track_kind, track_name;
    // track_line remembers the opening directive, since a fault in the track shows up only when it
    // is flushed, some lines later.
    int track_total = 0, track_line = 0;
    std::vector<dat_key> keys;
    // Hands the collected track to the writer. An empty track_kind means no track is open, so the
    // call does nothing then, and clearing it closes the track.
    auto flush_track = [&]() {
        if (track_kind.empty()) return;
        try {
            if (track_kind == "keypos") w.key_positions(track_name, track_total, keys);
            else w.key_rotations(track_name, track_total, keys);
        } catch (const std::invalid_argument& e) {
            fail_at(manifest_path, track_line, e.what());
        }
        track_kind.clear();
        keys.clear();
    };
    for (const std::string& text : lines) {
        // Counted before blank and comment lines are skipped, so messages give the real line
        // number.
        ++line;
        std::istringstream ls(text.substr(0, text.find('#')));
        std::string kw;
        if (!(ls >> kw)) continue;
        try {
            // Handled ahead of flush_track, so that a key line leaves its track open.
            if (kw == "key") {
                dat_key k;
                if (track_kind.empty()) fail_at(manifest_path, line, "\"key\" outside a keypos or keyrot track");
                if (!(ls >> k.slot >> k.a >> k.b >> k.c)) fail_at(manifest_path, line, "key needs a slot and three integers");
                keys.push_back(k);
                continue;
            }
            flush_track();
            std::string name, file;
            if (kw == "mesh") {
                obj_size size;
                std::string word;
                if (!(ls >> name >> file)) fail_at(manifest_path, line, "mesh needs a base name and an OBJ file");
                // The size is optional. Without it, size keeps its default and read_obj gets that.
                if (ls >> word) {
                    if (word == "fit") size.how = obj_size::fit;
                    else if (word != "scale") fail_at(manifest_path, line, "expected \"scale FACTOR\" or \"fit RADIUS\" after the OBJ file, not \"" + word + "\"");
                    // Written as !(value > 0) so that a NaN is refused along with zero and
                    // negative numbers.
                    if (!(ls >> size.value) || !(size.value > 0) || (size.how == obj_size::fit && size.value > 1e6))
                        fail_at(manifest_path, line, word == "fit" ? "fit needs a radius from 1 to 1000000 units" : "scale needs a positive number");
                    if (ls >> word) fail_at(manifest_path, line, "unexpected \"" + word + "\" after the size");
                }
                if (name.empty() || name.size() > 7 || name.find('.') != std::string::npos)
                    fail_at(manifest_path, line, "mesh base name must be 1 to 7 characters without a dot");
                const obj_import obj = read_obj(resolve(file), size);
                for (const std::string& warning : obj.warnings) notes.push_back({true, warning});
                // Too large a radius is just a warning, and the mesh still goes into the archive.
                if (obj.radius > reach.max_radius)
                    notes.push_back({true, manifest_path + ":" + std::to_string(line) + ": " + name + " has radius " +
                                               std::to_string(obj.radius) + ", " + too_large(reach)});
                notes.push_back({false, obj.summary});
                w.mesh(name, obj.mesh);
            } else if (kw == "texture" || kw == "envmap") {
                if (!(ls >> name >> file)) fail_at(manifest_path, line, kw + " needs a record name and a PNG file");
                const rgb_image img = read_png(resolve(file));
                const dat_image d{img.width, img.height, img.rgb};
                if (kw == "texture") w.texture(name, d);
                else w.envmap(name, d);
            } else if (kw == "keypos" || kw == "keyrot") {
                if (!(ls >> track_name >> track_total)) fail_at(manifest_path, line, kw + " needs a record name and a slot count");
                // Set only once the line has parsed, as this is what marks the track as open.
                track_kind = kw;
                track_line = line;
            } else {
                fail_at(manifest_path, line, "unknown directive \"" + kw + "\" (mesh, texture, envmap, keypos, keyrot, key)");
            }
        } catch (const std::invalid_argument& e) {
            // std::invalid_argument is a logic_error, so the runtime_error handler below would not
            // catch it.
            fail_at(manifest_path, line, e.what());
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // Errors that already carry a manifest position pass through unchanged, including
            // those from flush_track with their earlier line. Others gain one, giving for example
            // "show.txt:3: boat.obj:12: ...".
            if (what.rfind(manifest_path + ":", 0) == 0) throw;
            fail_at(manifest_path, line, what);
        }
    }
    // The last track has no later directive to close it, so without this call its keys would be
    // lost.
    flush_track();
    return w.bytes();
}

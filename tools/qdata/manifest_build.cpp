// Manifest reader and OBJ importer for `qdata build`.
#include "manifest_build.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "png_io.h"
#include "engine3d/records.h"

namespace {

[[noreturn]] void fail_at(const std::string& file, int line, const std::string& what) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

// An OBJ index: 1-based, or negative counting back from the last element so far.
int obj_index(const std::string& tok, int count, const std::string& file, int line) {
    std::size_t used = 0;
    long v = 0;
    try {
        v = std::stol(tok, &used);
    } catch (const std::exception&) {
        fail_at(file, line, "bad index \"" + tok + "\"");
    }
    if (used != tok.size() || v == 0) fail_at(file, line, "bad index \"" + tok + "\"");
    const long i = v > 0 ? v - 1 : count + v;
    if (i < 0 || i >= count) fail_at(file, line, "index " + tok + " refers to an element not defined before it");
    return static_cast<int>(i);
}

}  // namespace

dat_mesh read_obj(const std::string& path, double scale) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    dat_mesh m;
    std::vector<std::pair<double, double>> vts;
    bool any_uv = false, any_without_uv = false;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::istringstream ls(text);
        std::string kw;
        if (!(ls >> kw) || kw[0] == '#') continue;
        if (kw == "v") {
            double x, y, z;
            if (!(ls >> x >> y >> z)) fail_at(path, line, "a vertex needs three numbers");
            const double s[3] = {x * scale, y * scale, z * scale};
            for (double c : s)
                if (!std::isfinite(c) || std::abs(c) > 1e6) fail_at(path, line, "coordinate out of range (|value| * scale must stay within 1000000)");
            m.vertices.push_back({static_cast<int>(std::lround(s[0])), static_cast<int>(std::lround(s[1])), static_cast<int>(std::lround(s[2]))});
        } else if (kw == "vt") {
            double u, v;
            if (!(ls >> u >> v) || !std::isfinite(u) || !std::isfinite(v) || std::abs(u) > 1000 || std::abs(v) > 1000)
                fail_at(path, line, "a texture vertex needs two numbers");
            vts.push_back({u, v});
        } else if (kw == "f") {
            std::vector<int> vi, ti;
            std::string corner;
            while (ls >> corner) {
                const std::size_t s1 = corner.find('/');
                vi.push_back(obj_index(corner.substr(0, s1), static_cast<int>(m.vertices.size()), path, line));
                if (s1 != std::string::npos && s1 + 1 < corner.size() && corner[s1 + 1] != '/') {
                    const std::size_t s2 = corner.find('/', s1 + 1);
                    ti.push_back(obj_index(corner.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1),
                                           static_cast<int>(vts.size()), path, line));
                }
            }
            if (vi.size() < 3) fail_at(path, line, "a face needs at least three corners");
            if (!ti.empty() && ti.size() != vi.size()) fail_at(path, line, "texture indices on some corners only");
            (ti.empty() ? any_without_uv : any_uv) = true;
            for (std::size_t k = 1; k + 1 < vi.size(); ++k) {
                m.triangles.push_back({vi[0], vi[k], vi[k + 1]});
                if (!ti.empty()) m.uv_triangles.push_back({ti[0], ti[k], ti[k + 1]});
            }
        }
    }
    if (m.vertices.empty()) throw std::runtime_error(path + ": no vertices");
    if (m.triangles.empty()) throw std::runtime_error(path + ": no faces");
    if (static_cast<int>(m.vertices.size()) > max_object_vertices)
        throw std::runtime_error(path + ": " + std::to_string(m.vertices.size()) + " vertices, an object holds at most " + std::to_string(max_object_vertices));
    if (static_cast<int>(m.triangles.size()) > max_radix_triangles)
        throw std::runtime_error(path + ": " + std::to_string(m.triangles.size()) + " triangles, an object holds at most " + std::to_string(max_radix_triangles));
    if (any_uv && any_without_uv) throw std::runtime_error(path + ": some faces have texture coordinates and some do not");
    if (any_uv) {
        // OBJ's v runs up from the bottom of the image; the engine's v runs down.
        for (const auto& [u, v] : vts) m.uvs.push_back({static_cast<int>(std::lround(u * 65536.0)), static_cast<int>(std::lround((1.0 - v) * 65536.0))});
    } else {
        m.uv_triangles.clear();
    }
    return m;
}

std::vector<unsigned char> build_archive(const std::string& manifest_path) {
    std::ifstream in(manifest_path);
    if (!in) throw std::runtime_error("cannot open " + manifest_path);
    const std::filesystem::path base = std::filesystem::path(manifest_path).parent_path();
    auto resolve = [&](const std::string& p) { return (base / p).string(); };
    dat_writer w;
    std::string text;
    int line = 0;
    // A key track collects its "key" lines until the next directive.
    std::string track_kind, track_name;
    int track_total = 0, track_line = 0;
    std::vector<dat_key> keys;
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
    while (std::getline(in, text)) {
        ++line;
        std::istringstream ls(text);
        std::string kw;
        if (!(ls >> kw) || kw[0] == '#') continue;
        try {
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
                double scale = 1.0;
                std::string word;
                if (!(ls >> name >> file)) fail_at(manifest_path, line, "mesh needs a base name and an OBJ file");
                if (ls >> word) {
                    if (word != "scale" || !(ls >> scale) || !(scale > 0)) fail_at(manifest_path, line, "expected \"scale <positive number>\"");
                }
                if (name.empty() || name.size() > 7 || name.find('.') != std::string::npos)
                    fail_at(manifest_path, line, "mesh base name must be 1 to 7 characters without a dot");
                w.mesh(name, read_obj(resolve(file), scale));
            } else if (kw == "texture" || kw == "envmap") {
                if (!(ls >> name >> file)) fail_at(manifest_path, line, kw + " needs a record name and a PNG file");
                const rgb_image img = read_png(resolve(file));
                const dat_image d{img.width, img.height, img.rgb};
                if (kw == "texture") w.texture(name, d);
                else w.envmap(name, d);
            } else if (kw == "keypos" || kw == "keyrot") {
                if (!(ls >> track_name >> track_total)) fail_at(manifest_path, line, kw + " needs a record name and a slot count");
                track_kind = kw;
                track_line = line;
            } else {
                fail_at(manifest_path, line, "unknown directive \"" + kw + "\" (mesh, texture, envmap, keypos, keyrot, key)");
            }
        } catch (const std::invalid_argument& e) {
            fail_at(manifest_path, line, e.what());
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            if (what.rfind(manifest_path + ":", 0) == 0) throw;
            fail_at(manifest_path, line, what);
        }
    }
    flush_track();
    return w.bytes();
}

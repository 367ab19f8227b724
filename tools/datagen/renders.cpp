/*
 * Loads binary PPM pictures and rearranges their pixels. read_render reads the whole file, walks
 * the header with token through a shared offset, and checks format and size before copying out the
 * interleaved bytes. render_planar and render_plane both start from that result, so a render_error
 * it throws passes through them to the caller.
 */
#include "renders.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// The next header token of a binary PPM; comments (POV-Ray writes its version and the
// render date there) are skipped.
bool token(const std::vector<unsigned char>& d, std::size_t& at, std::string& out) {
    out.clear();
    while (at < d.size()) {
        if (d[at] == '#') {
            while (at < d.size() && d[at] != '\n') ++at;
        } else if (std::isspace(d[at])) {
            ++at;
        } else {
            break;
        }
    }
    while (at < d.size() && !std::isspace(d[at]) && out.size() < 16) out += static_cast<char>(d[at++]);
    // An empty token means the data ran out, which read_render treats as a bad header.
    return !out.empty();
}

}  // namespace

std::vector<unsigned char> read_render(const std::string& name, int w, int h) {
    const std::string path = std::string(QUILLON_ART_DIR) + "/" + name + ".ppm";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw render_error(path + ": not rendered (povray runs before datagen)");
    const std::vector<unsigned char> d{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 0;
    std::string magic, sw, sh, smax;
    if (!token(d, at, magic) || magic != "P6" || !token(d, at, sw) || !token(d, at, sh) || !token(d, at, smax) ||
        smax != "255")
        throw render_error(path + ": not an 8-bit binary PPM");
    if (sw != std::to_string(w) || sh != std::to_string(h))
        throw render_error(path + ": " + sw + "x" + sh + ", the picture needs " + std::to_string(w) + "x" + std::to_string(h));
    // token stops on the whitespace without consuming it. Only one byte may be skipped, since the
    // pixel data can itself begin with a whitespace value.
    ++at;   // the one whitespace byte after the header
    const std::size_t n = static_cast<std::size_t>(w) * h * 3;
    // Extra bytes after the pixels are ignored.
    if (d.size() < at + n) throw render_error(path + ": shorter than its pixels");
    return {d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

std::vector<unsigned char> render_planar(const std::string& name, int w, int h) {
    const std::vector<unsigned char> rgb = read_render(name, w, h);
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<unsigned char> out(3 * n);
    // With n = 4, the green of pixel 2 moves from byte 7 to byte 6.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < 3; ++c) out[c * n + i] = rgb[3 * i + c];
    return out;
}

std::vector<unsigned char> render_plane(const std::string& name, int w, int h) {
    const std::vector<unsigned char> rgb = read_render(name, w, h);
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<unsigned char> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = rgb[3 * i];
    return out;
}

// The complete data set, in one list: every picture and scene file of the show.
#include "datagen.h"
#include "qbxpack/qbx_encoder.h"

namespace {

// Records the size before packing, which datagen's main sums to report the packing ratio.
generated_file packed(const char* name, const std::vector<unsigned char>& image) {
    return {name, qbx_pack(image.data(), image.size()), image.size()};
}

generated_file raw(const char* name, std::vector<unsigned char> bytes) {
    // Taken before the move. The braces are evaluated left to right, so calling bytes.size() in
    // the third place would read a vector already moved from.
    const std::size_t n = bytes.size();
    return {name, std::move(bytes), n};
}

// Copies the characters as they are, with no terminating NUL and no line-end conversion.
generated_file text(const std::string& name, const std::string& s) {
    return {name, std::vector<unsigned char>(s.begin(), s.end()), s.size()};
}

}  // namespace

// datagen's main writes the files in this order and stops at the first failure, leaving the
// earlier ones in place.
std::vector<generated_file> generate_all() {
    std::vector<generated_file> files;
    files.push_back(raw("foglie.raw", make_foglie()));
    files.push_back(raw("sfondo.raw", make_sfondo()));
    files.push_back(raw("plasti.raw", make_plasti()));
    for (const credit& c : credits) files.push_back(raw(c.file, make_credit_plate(c)));
    // The name must end in .qbx, since main picks out packed pictures by that suffix.
    files.push_back(packed("emap.qbx", make_bump_texture()));
    files.push_back(raw("grid.raw", make_grid()));
    files.push_back(packed("tunnel.qbx", make_tunnel_texture()));
    files.push_back(raw("zoccola.raw", make_zoccola()));
    files.push_back(raw("font.raw", make_font()));
    files.push_back(raw("luceuni.raw", make_luceuni()));
    files.push_back(raw("cmap.raw", make_cmap()));
    files.push_back(raw("image1.raw", make_image1()));
    files.push_back(raw("black.raw", make_black()));
    // Each scene is built once, so its archive and its script come from the same call.
    const scene_files boat = make_boat_scene(), logo = make_logo_scene(), face = make_face_scene();
    files.push_back(raw("BARCA.DAT", boat.dat));
    files.push_back(text("BARCA.OS", boat.os));
    files.push_back(raw("LOGO.DAT", logo.dat));
    files.push_back(text("LOGO.OS", logo.os));
    files.push_back(raw("FACE.DAT", face.dat));
    files.push_back(text("FACE.OS", face.os));
    return files;
}

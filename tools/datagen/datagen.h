// The show's generated data: every picture and scene file, built in memory from fixed
// seeds so that the same bytes come out on every run.
#pragma once
#include <string>
#include <vector>

struct generated_file {
    std::string name;                  // file name inside the data directory
    std::vector<unsigned char> bytes;  // exactly what is written
    std::size_t unpacked_size = 0;     // for packed pictures: size of the decoded image
};

// Pictures of the water effect (320x200 planar frames).
std::vector<unsigned char> make_foglie();          // leaves over black (black = transparent)
std::vector<unsigned char> make_foglie_mask();     // 64000 bytes, 255 where a leaf or twig is
std::vector<unsigned char> make_sfondo();          // pond bed seen through the water

// The nine name plates: width x 48 pixels, planar.
struct credit {
    const char* file;
    int width;
    const char* handle;
    const char* role;
};
extern const credit credits[9];
std::vector<unsigned char> make_credit_plate(const credit& c);

// Textures and maps.
std::vector<unsigned char> make_tunnel_texture();  // 256x256, one plane
std::vector<unsigned char> make_grid();            // 256x256, one plane
std::vector<unsigned char> make_bump_texture();    // 128x128, one plane, values below 128
std::vector<unsigned char> make_plasti();          // 128x128, three planes
std::vector<unsigned char> make_cmap();            // 256x256, three planes

// Titles, the zoom-blur picture, the particle and the font.
std::vector<unsigned char> make_image1();          // 320x200, one plane
std::vector<unsigned char> make_zoccola();         // 320x200 planar
std::vector<unsigned char> make_black();           // 320x200 planar
std::vector<unsigned char> make_luceuni();         // 16x16, first 64 bytes an 8x8 spot
std::vector<unsigned char> make_font();            // 2048x16: 128 glyphs of 16x16

// 3D scenes: archive and script of each.
struct scene_files {
    std::vector<unsigned char> dat;
    std::string os;
};
scene_files make_boat_scene();
scene_files make_logo_scene();
scene_files make_face_scene();

// Everything, in the order written; packed pictures already packed.
std::vector<generated_file> generate_all();

// `qdata contact-sheet`: lays the data out in labelled tiles for a quick look.
#include "contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine3d/draw.h"
#include "engine3d/engine_setup.h"
#include "engine3d/projection.h"
#include "main/portraits.h"
#include "picture_convert.h"
#include "picture_measures.h"
#include "png_io.h"
#include "res/qbx_stream.h"
#include "scene_check.h"
#include "text_render.h"

namespace {

// Packs labelled pictures into rows on a sheet of fixed width that grows downwards, then writes it
// as a PNG. One entry point loads data files, turns them into RGB and has the engine draw objects
// into a shared planar buffer; the other reads screenshots and puts their measured figures into
// the labels. Tiles are copied into the sheet at once, so that buffer can be redrawn for each
// view. The engine must be initialised and pointed at the buffer before any object is drawn.
constexpr int sheet_w = 1320, gap = 8, label_h = 16;

// x_ and y_ are the top left corner of the next tile, label included. row_h_ is the tallest tile
// so far in the open row, and y_ moves past it only when the row is closed.
class sheet {
public:
    sheet() : img_{sheet_w, 0, {}} {}
    // Places a tile in the current row, starting a new row when it does not fit.
    void tile(const std::string& label, const rgb_image& pic) {
        // Tiles 320 wide start at 8, 336, 664 and 992; the fourth ends at 1312, exactly the limit,
        // so the fifth opens a new row.
        if (x_ + pic.width > sheet_w - gap) newline();
        // Must come before the label and the copy: label_at clips at the current height, and the
        // copy needs the rows to exist.
        grow(y_ + label_h + pic.height + gap);
        label_at(label, x_, y_);
        for (int y = 0; y < pic.height; ++y)
            std::memcpy(&img_.rgb[(static_cast<std::size_t>(y_ + label_h + y) * sheet_w + x_) * 3], &pic.rgb[static_cast<std::size_t>(y) * pic.width * 3], pic.width * 3);
        x_ += pic.width + gap;
        row_h_ = std::max(row_h_, label_h + pic.height + gap);
    }
    void heading(const std::string& text) {
        newline();
        grow(y_ + 24);
        label_at(text, gap, y_ + 4, 16, 255);
        y_ += 24;
    }
    void newline() {
        // On an empty row row_h_ is 0, so closing it again leaves y_ where it was; a heading
        // straight after a heading adds no blank space.
        y_ += row_h_;
        x_ = gap;
        row_h_ = 0;
    }
    rgb_image finish() {
        newline();
        // The last row counts towards y_ only once newline has closed it.
        grow(y_ + gap);
        return img_;
    }

private:
    void grow(int h) {
        if (h <= img_.height) return;
        // Rows are stored top first at a constant width, so appending bytes adds rows at the
        // bottom and leaves the drawn ones in place. The new rows are dark grey, 24 in each
        // channel.
        img_.rgb.resize(static_cast<std::size_t>(h) * sheet_w * 3, 24);
        img_.height = h;
    }
    void label_at(const std::string& text, int x, int y, int size = 11, int bright = 200) {
        const field f = render_text(text, font_face::sans, size);
        for (int j = 0; j < f.height() && y + 2 + j < img_.height; ++j)
            for (int i = 0; i < f.width() && x + i < sheet_w; ++i) {
                unsigned char* p = &img_.rgb[(static_cast<std::size_t>(y + 2 + j) * sheet_w + x + i) * 3];
                // The text value is used as opacity: 0 keeps the pixel and 1 gives bright. Half
                // opacity at 200 over the ground of 24 gives 112.
                const double a = f.at(i, j);
                for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(p[c] * (1 - a) + bright * a);
            }
    }
    rgb_image img_;
    int x_ = gap, y_ = gap, row_h_ = 0;
};

rgb_image load_raw(const std::string& dir, const std::string& name, raw_layout layout, int w, int h) {
    std::vector<unsigned char> raw = read_file(dir + "/" + name);
    // Bytes beyond the picture's size are dropped; a shorter file is passed on short, not padded.
    raw.resize(std::min(raw.size(), raw_size(layout, w, h)));
    return raw_to_rgb(layout, w, h, raw);
}

// The stream must unpack to one byte per pixel, so w and h set the size of the output buffer; any
// status but ok throws with the file's name.
rgb_image load_qbx(const std::string& dir, const std::string& name, int w, int h) {
    const std::vector<unsigned char> packed = read_file(dir + "/" + name);
    std::vector<unsigned char> out(static_cast<std::size_t>(w) * h);
    const qbx_result r = qbx_decode(packed.data(), packed.size(), out.data(), out.size());
    if (r.status != qbx_status::ok) throw std::runtime_error(name + ": packed stream is damaged");
    return raw_to_rgb(raw_layout::plane, w, h, out);
}

// Enlarges by repeating pixels, without smoothing: at k = 8, output column 13 reads source column
// 1.
rgb_image scaled(const rgb_image& src, int k) {
    rgb_image out{src.width * k, src.height * k, std::vector<unsigned char>(static_cast<std::size_t>(src.width) * k * src.height * k * 3)};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3 + c] = src.rgb[(static_cast<std::size_t>(y / k) * src.width + x / k) * 3 + c];
    return out;
}

// The modulo wraps the source, so column 300 of a 256-wide texture reads column 44 and the last
// column lies right beside the first.
rgb_image tiled(const rgb_image& src, int n) {   // n x n copies, to show the seams
    rgb_image out{src.width * n, src.height * n, std::vector<unsigned char>(static_cast<std::size_t>(src.width) * n * src.height * n * 3)};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3 + c] = src.rgb[(static_cast<std::size_t>(y % src.height) * src.width + x % src.width) * 3 + c];
    return out;
}

// The engine draws into this planar frame for the 3D tiles.
unsigned char frame[192000];

rgb_image frame_picture() {
    return raw_to_rgb(raw_layout::planar, 320, 200, std::vector<unsigned char>(frame, frame + 192000));
}

// One pose of one object: an index into the scene's objects, the rotation given to it, and the
// camera's height and distance.
struct view {
    const char* label;
    int object;
    int rx, ry, rz;
    int cam_y, cam_z;
};

// Loads one scene and adds a tile per view. backdrop, when given, must hold at least as many bytes
// as frame, in the same planar layout; without it the ground is black.
void draw_views(sheet& s, const std::string& dir, const char* os, const char* dat, const std::vector<view>& views, int two_sided,
                const std::vector<unsigned char>* backdrop) {
    static TUNIVERSE univ;
    load_scene(&univ, dir + "/" + os, dir + "/" + dat);
    for (const view& v : views) {
        // A scene with fewer objects than the list expects gives fewer tiles instead of reading
        // past the loaded ones.
        if (v.object >= univ.num_object) continue;
        if (backdrop) std::memcpy(frame, backdrop->data(), sizeof frame);
        else std::memset(frame, 0, sizeof frame);
        // The pose is set on a copy, since several views may show the same object, as with face 1
        // and its turned view.
        TOBJECT alias = univ.oggetti[v.object];
        alias.x0 = 0;
        alias.y0 = 0;
        alias.z0 = 10;
        alias.rx0 = v.rx;
        alias.ry0 = v.ry;
        alias.rz0 = v.rz;
        TCAMERA cam = univ.camera;
        cam.x0 = 0;
        cam.y0 = v.cam_y;
        cam.z0 = v.cam_z;
        FORCE2SIDED = two_sided;
        rt_sort_type = 1;
        // Cleared so that the test after new_render_type sees this object's choice and not the one
        // left by the previous view. If no line drawer is set, the tile shows the bare ground.
        interpola_lato = nullptr;
        dis_linea = nullptr;
        new_render_type(&alias);
        if (dis_linea != nullptr) draw_object(&alias, cam);
        s.tile(v.label, frame_picture());
    }
}

}  // namespace

void make_contact_sheet(const std::string& dir, const std::string& out_png) {
    sheet s;
    s.heading("Pictures");
    const rgb_image sfondo = load_raw(dir, "sfondo.raw", raw_layout::planar, 320, 200);
    const rgb_image foglie = load_raw(dir, "foglie.raw", raw_layout::planar, 320, 200);
    rgb_image over = sfondo;   // the leaves laid over the pond bed as the water effect does
    // A leaf pixel with all three channels at 0 counts as transparent; one non-zero channel is
    // enough to cover the bed.
    for (std::size_t i = 0; i < 64000; ++i)
        if (foglie.rgb[3 * i] | foglie.rgb[3 * i + 1] | foglie.rgb[3 * i + 2]) std::memcpy(&over.rgb[3 * i], &foglie.rgb[3 * i], 3);
    s.tile("sfondo.raw", sfondo);
    s.tile("foglie.raw", foglie);
    s.tile("foglie over sfondo", over);
    s.tile("zoccola.raw", load_raw(dir, "zoccola.raw", raw_layout::planar, 320, 200));
    s.tile("image1.raw", load_raw(dir, "image1.raw", raw_layout::plane, 320, 200));
    s.tile("black.raw", load_raw(dir, "black.raw", raw_layout::planar, 320, 200));
    s.heading("Textures (tiled 2x2 to show the seams)");
    s.tile("tunnel.qbx", tiled(load_qbx(dir, "tunnel.qbx", 256, 256), 2));
    s.tile("grid.raw", tiled(load_raw(dir, "grid.raw", raw_layout::plane, 256, 256), 2));
    s.tile("emap.qbx", tiled(load_qbx(dir, "emap.qbx", 128, 128), 2));
    s.tile("plasti.raw", tiled(load_raw(dir, "plasti.raw", raw_layout::planar, 128, 128), 2));
    s.tile("cmap.raw", tiled(load_raw(dir, "cmap.raw", raw_layout::planar, 256, 256), 2));
    {
        std::vector<unsigned char> l = read_file(dir + "/luceuni.raw");
        // Exactly 8 x 8 bytes: a longer file is cut and a shorter one filled with zeros.
        l.resize(64);
        s.tile("luceuni.raw particle (x8)", scaled(raw_to_rgb(raw_layout::plane, 8, 8, l), 8));
    }
    {
        const rgb_image f = load_raw(dir, "font.raw", raw_layout::plane, 2048, 16);
        // The 2048-wide font would not fit the sheet, so it is cut into four 512-wide bands
        // stacked downwards. Band 2 starts at source column 1024 and lands on row 32; doubled, the
        // strip is 1024 x 128.
        rgb_image strip{512, 64, std::vector<unsigned char>(512 * 64 * 3)};
        for (int band = 0; band < 4; ++band)
            for (int y = 0; y < 16; ++y)
                std::memcpy(&strip.rgb[(static_cast<std::size_t>(band * 16 + y) * 512) * 3], &f.rgb[(static_cast<std::size_t>(y) * 2048 + band * 512) * 3], 512 * 3);
        s.tile("font.raw", scaled(strip, 2));
    }
    s.heading("Name plates");
    for (const portrait& p : portraits) s.tile(p.file, load_raw(dir, p.file, raw_layout::planar, p.dim_x, portrait_rows));

    init_3qbx_engine();
    // frame_picture reads only frame, so the engine's output has to go there before the first
    // draw_views call.
    dest_3d = frame;
    s.heading("BARCA: the boat, drawn by the engine");
    std::vector<unsigned char> bed = read_file(dir + "/sfondo.raw");
    // Kept as raw planar bytes, not RGB, because draw_views copies it straight into frame, whose
    // size this matches.
    bed.resize(192000);
    draw_views(s, dir, "BARCA.OS", "BARCA.DAT",
               {{"as sailing (270, 40, 180), camera at 12300", 0, 270, 40, 180, 0, 12300},
                {"close, heeling (285, 130, 195)", 0, 285, 130, 195, 0, 4200},
                {"close, from astern (250, 270, 170)", 0, 250, 270, 170, 0, 4200},
                {"side on (0, 90, 180)", 0, 0, 90, 180, 0, 4200}},
               1, &bed);
    s.heading("LOGO: final pose and tumbling, preview environment map");
    draw_views(s, dir, "LOGO.OS", "LOGO.DAT",
               {{"final pose (90, 180, 0)", 0, 90, 180, 0, 0, 1640},
                {"(60, 40, 300)", 0, 60, 40, 300, 0, 1640},
                {"(120, 250, 30)", 0, 120, 250, 30, 0, 1640},
                {"(30, 180, 0)", 0, 30, 180, 0, 0, 1640}},
               0, nullptr);
    s.heading("FACE: the eight key faces and the shown head");
    std::vector<view> faces;
    static const char* face_labels[9] = {"face 0", "face 1", "face 2", "face 3", "face 4", "face 5", "face 6", "face 7", "object 8 (shown)"};
    // All nine share one pose and camera, so differences between the tiles come from the objects
    // themselves.
    for (int i = 0; i < 9; ++i) faces.push_back({face_labels[i], i, 90, 180, 180, -100, 2340});
    faces.push_back({"face 1 turned (90, 215, 180)", 1, 90, 215, 180, -100, 2340});
    faces.push_back({"face 5 turned (90, 145, 170)", 5, 90, 145, 170, -100, 2340});
    faces.push_back({"face 3 tilted (105, 200, 190)", 3, 105, 200, 190, -100, 2340});
    draw_views(s, dir, "FACE.OS", "FACE.DAT", faces, 0, nullptr);
    write_png(out_png, s.finish());
}

void make_effect_sheet(const std::string& title, const std::vector<std::string>& shots, int fps, const std::string& out_png) {
    sheet s;
    s.heading(title);
    std::printf("%s\n", title.c_str());
    for (const std::string& path : shots) {
        const rgb_image img = read_png(path);
        const std::size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        long frame = 0;
        // A name that does not match leaves the frame at 0. shot-000350.png at 35 fps is labelled
        // 350 (10.0 s); an fps of 0 or less shows 0.0 s.
        std::sscanf(name.c_str(), "shot-%ld.png", &frame);
        // The channels are interleaved, so each starts one byte after the last and steps by 3.
        const picture_measures m = measure_picture(&img.rgb[0], &img.rgb[1], &img.rgb[2], img.rgb.size() / 3, 3);
        char label[160];
        std::snprintf(label, sizeof label, "%ld (%.1f s) chroma %.0f black %.0f%% 255 %.0f%% mean %.0f", frame,
                      fps > 0 ? frame / double(fps) : 0.0, m.colourfulness, 100 * m.black, 100 * m.clipped, m.mean);
        std::printf("  %s\n", label);
        s.tile(label, img);
    }
    write_png(out_png, s.finish());
}

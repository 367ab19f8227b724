// Converts the card's video memory into a 32-bit target (a window surface or a
// streaming texture) and scales it into the picture's rectangle, nearest-neighbour or
// bilinear. Only the rectangle is written; the letterbox borders are the caller's.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/display/vbe_bios.h"

struct screen_rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where each 8-bit channel of a 32-bit target pixel sits; the fourth byte is written 0.
struct screen_target_format {
    int red_shift = 16, green_shift = 8, blue_shift = 0;
};

// The picture's rectangle in an out_w x out_h output: 200-line modes shaped 4:3 unless
// square pixels are asked for, whole multiples only for integer scaling, centred.
screen_rect screen_picture_rect(int out_w, int out_h, const vbe_current_mode& mode, bool crt_aspect,
                                bool integer_scale);

// The instruction-set paths of the row stretches and the smooth row mix, chosen by CPU
// at the first draw as the presentation's are; tests select each by name.
std::vector<const char*> screen_scaler_paths();   // baseline first; the last is the default
bool screen_scaler_path_select(const char* name);  // false (and no change) if not runnable here
const char* screen_scaler_path_current();

// One output row's source columns, and the same map cut into blocks of 8 and of 4
// output pixels that each read one window of as many source pixels: a block is one
// load and one shuffle whatever the scale factor. The blocks cover the row from its
// start as far as every block's window lies inside the source row; the rest is done
// pixel by pixel.
struct screen_row_map {
    int width = 0;
    std::vector<int> column;
    int blocks8 = 0, blocks4 = 0;
    std::vector<int> first8, first4;                     // window start, in source pixels
    std::vector<std::array<int32_t, 8>> lanes8;          // source pixel of each lane
    std::vector<std::array<uint8_t, 16>> lanes4;         // byte shuffle of each block
};

// Integer scaling: whole factors on each axis, so every source pixel is the same size.
// For a 200-line mode shaped 4:3 the vertical factor is the horizontal one times 6/5,
// rounded (5x6 is exactly 4:3; then 4x5, 3x4, 2x2, 1x1); otherwise both are equal. The
// largest pair that fits, and when that pair is square, the largest square one that
// fits (3x3 where 3x4 is too tall); false when not even 1x1 does.
struct screen_factors {
    int x = 0, y = 0;
    bool square = false;   // 4:3 was asked of a 200-line mode, but the pair is square (16:10)
};
bool screen_integer_factors(int out_w, int out_h, const vbe_current_mode& mode, bool crt_aspect,
                            screen_factors& factors);

class screen_scaler {
public:
    // Sets up the maps for this source, rectangle and target; allocates only when one
    // of them changed, so a steady show allocates nothing per frame.
    void configure(const vbe_current_mode& mode, screen_rect dest, screen_target_format format, bool smooth);
    // Draws mode.memory into dest of the target (pitch in bytes).
    void draw(const vbe_current_mode& mode, unsigned char* target, int target_pitch);
    // The same into a target that keeps its pixels between draws (a window surface):
    // only output rows whose source rows changed since the last draw_changes are
    // written, since most frames leave bands of the picture as they were and the
    // display server copies only what it is told. Returns the band of dest's rows
    // written (relative to dest.y; h 0 when nothing changed).
    screen_rect draw_changes(const vbe_current_mode& mode, unsigned char* target, int target_pitch);
    // The target's pixels were lost or painted over: the next draw_changes writes all.
    void forget_drawn() { drawn_valid_ = false; }

    using row_converter = void (*)(const unsigned char* src, uint32_t* out, int width, screen_target_format f);
    // A row of 32-bit pixels (bytes, any alignment) across the map into out, each pixel
    // ANDed with keep.
    using row_stretcher = void (*)(const unsigned char* row, const screen_row_map& map, uint32_t keep,
                                   uint32_t* out);
    // Smooth: a converted row across the map of left source columns, each output pixel
    // mixing its column's pixel and the next by its weight out of 256 (the row has
    // smooth_row_pad pixels past its end, read only with weight 0).
    using smooth_stretcher = void (*)(const uint32_t* row, const screen_row_map& map, const uint8_t* weight,
                                      uint32_t* out);
    // Two scaled rows mixed byte by byte into out, b by w out of 256.
    using row_mixer = void (*)(const uint32_t* a, const uint32_t* b, uint32_t* out, int width, unsigned w);
    static constexpr int smooth_row_pad = 8;

private:
    void draw_nearest(const vbe_current_mode& mode, unsigned char* target, int target_pitch);
    void draw_smooth(const vbe_current_mode& mode, unsigned char* target, int target_pitch);
    void note_changed_rows(const vbe_current_mode& mode);
    bool row_needed(int output_row) const;
    const uint32_t* smooth_row(const vbe_current_mode& mode, int source_row, int slot);

    int src_w_ = 0, src_h_ = 0, src_bpp_ = 0, src_green_ = 0;
    screen_rect dest_;
    screen_target_format format_;
    bool smooth_ = false;
    bool configured_ = false;
    bool direct_ = false;           // nearest from the card's own 32-bit rows, no conversion
    row_converter convert_ = nullptr;
    screen_row_map columns_;        // nearest: where each output column reads
    screen_row_map smooth_columns_;   // smooth: left source column of each output column
    std::vector<int> row_;          // source row of each output row
    std::vector<uint8_t> column_weight_, row_weight_;   // smooth: weight of the next source pixel, /256
    std::vector<uint32_t> converted_;                   // one source row in the target's format
    std::vector<uint32_t> stretched_[2];                // smooth: two source rows scaled across
    int stretched_row_[2] = {-1, -1};
    // draw_changes: the source rows as last compared, which rows are to be drawn this
    // time (empty in a plain draw: all), and which change from frame to frame.
    std::vector<unsigned char> drawn_;
    enum : uint8_t { row_still, row_still_one_colour, row_moving };
    std::vector<uint8_t> changed_, row_state_;
    unsigned frame_ = 0;
    bool drawn_valid_ = false;
    const unsigned char* drawn_from_ = nullptr;   // the memory drawn_ copies
    uint64_t written_look_ = 0;                     // our last look at which rows were said written
};

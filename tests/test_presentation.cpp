// The presentation routines: pixel formats, the four-frame average and its frame
// rotation, pixel doubling, and the one-step fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/display/vbe_bios.h"
#include "video/fades.h"
#include "video/frames.h"
#include "video/present_paths.h"
#include "video/vesa.h"

namespace {

// Checks the conversion of planar frames to screen pixels, and the fades, by comparing bytes with
// values worked out in plain code. The fixture installs a card from a mode string, sets a mode,
// points vesamem at the screen and splits one block into four frames. A test fills the frame at
// vesabuffer, calls a blit, then reads vesamem back, directly or through bgr. The frame pointers
// and the index are globals that the blits use and may advance, so set_mode has to run before the
// first blit and after a change of format. The Fades tests need no screen and work on buffers of
// their own.
class Presentation : public ::testing::Test {
protected:
    // Backs the frames that vesabuf points into, so it must not be resized once set_mode has run.
    // The zero fill matters to the blur test, where frames not yet painted have to count as black.
    std::vector<unsigned char> block = std::vector<unsigned char>(frame_block_bytes, 0);

    // Returns void because the ASSERT macros need that. A second call in the same test starts
    // again at frame 0 but does not clear the block, so frames keep their earlier contents.
    void set_mode(const char* mode, int x, int y, int bpp) {
        vbe_card card;
        std::string error;
        ASSERT_TRUE(vbe_parse_modes(mode, card.modes, error));
        vbe_card_install(card);
        ASSERT_EQ(vbesetmode(findvesamode(x, y, bpp)), 1);
        vesamem = reinterpret_cast<unsigned char*>(LBAddress);
        for (int k = 0; k < 4; ++k) vesabuf[k] = block.data() + k * frame_bytes;
        // The pointer and the index must name the same frame; the blur tests check that pair after
        // a blit.
        vesabuffer = vesabuf[0];
        vesaindex = 0;
    }
    // A frame is three whole planes in the order red, green, blue, while the screen wants blue
    // first. The blits have to gather each pixel from three places frame_plane bytes apart.
    static void paint(unsigned char* frame, int r, int g, int b) {
        std::memset(frame, r, frame_plane);
        std::memset(frame + frame_plane, g, frame_plane);
        std::memset(frame + 2 * frame_plane, b, frame_plane);
    }
    // Screen pixel i of a 4-byte mode as B, G, R.
    static std::string bgr(int i) {
        // Byte 3 is left out because the blurred blit does not write it. to_string turns the bytes
        // into decimal numbers, so a failure shows readable values.
        const unsigned char* p = vesamem + 4 * i;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }
};

TEST_F(Presentation, ComponentsPassUnchangedInEveryFormat) {
    set_mode("320x200x32", 320, 200, 32);
    // Three different values make swapped channels show, and 255 and 0 would expose scaling or
    // rounding at either end.
    paint(vesabuffer, 255, 0, 7);
    nblit32noblur();
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(bgr(i), "7,0,255") << "pixel " << i;
    // Without blur there is no history to keep, so the blit must stay on the same frame instead of
    // moving to the next.
    EXPECT_EQ(vesabuffer, vesabuf[0]);

    set_mode("320x200x24", 320, 200, 24);
    paint(vesabuffer, 255, 0, 7);
    nblit24noblur();
    for (int i = 0; i < 64000; ++i) {
        ASSERT_EQ(vesamem[3 * i], 7) << i;
        ASSERT_EQ(vesamem[3 * i + 1], 0) << i;
        ASSERT_EQ(vesamem[3 * i + 2], 255) << i;
    }
    EXPECT_EQ(vesabuffer, vesabuf[0]);
}

TEST_F(Presentation, NoBlurWritesWholeWordsWithAnEmptyHighByte) {
    set_mode("320x200x32", 320, 200, 32);
    // Filled with a non-zero value so that the high byte can be 0 afterwards only if the blit
    // wrote it.
    std::memset(vesamem, 0xEE, 256000);
    for (int i = 0; i < frame_plane; ++i) {   // a different colour in every pixel
        // Red and green together hold the pixel number, so no two pixels share a colour. Pixel 300
        // gets red 44, green 1 and blue 2100 & 255 = 52, which is the word 0x002C0134.
        vesabuffer[i] = static_cast<unsigned char>(i);
        vesabuffer[frame_plane + i] = static_cast<unsigned char>(i >> 8);
        vesabuffer[2 * frame_plane + i] = static_cast<unsigned char>(i * 7);
    }
    nblit32noblur();
    for (int i = 0; i < frame_plane; ++i) {
        uint32_t w;
        // Copied as a whole word, so the comparison covers the high byte too. Blue sits in the low
        // byte in memory, which makes it the low byte of a little-endian word.
        std::memcpy(&w, vesamem + 4 * i, 4);
        ASSERT_EQ(w, (uint32_t(i & 255) << 16) | (uint32_t((i >> 8) & 255) << 8) | ((i * 7) & 255)) << i;
    }
}

TEST_F(Presentation, BlurRampsAStillPictureUpOverFourPresentations) {
    set_mode("320x200x32", 320, 200, 32);
    std::memset(vesamem, 0, 256000);
    for (int i = 0; i < 64000; ++i) vesamem[4 * i + 3] = 0x5A;   // byte 3 is never written
    // Frames 1 to 3 start black, so the first average of red is 40 / 4 = 10, the second 80 / 4 =
    // 20, and so on up to 40. The fifth call replaces frame 0 with the same colour and the picture
    // stays put.
    const char* expected[] = {"50,25,10", "100,50,20", "150,75,30", "200,100,40", "200,100,40"};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        // Paints whichever frame the previous blit moved to; painting vesabuf[0] each time would
        // leave the other three black.
        paint(vesabuffer, 40, 100, 200);
        nblit32();
        EXPECT_EQ(bgr(0), expected[n]);
        EXPECT_EQ(bgr(63999), expected[n]);
        EXPECT_EQ(vesaindex, (n + 1) % 4);
        EXPECT_EQ(vesabuffer, vesabuf[vesaindex]);
    }
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(vesamem[4 * i + 3], 0x5A) << i;
}

TEST_F(Presentation, BlurAveragesAllFourFramesWhateverTheIndex) {
    set_mode("320x200x32", 320, 200, 32);
    paint(vesabuf[0], 1, 2, 3);
    paint(vesabuf[1], 5, 6, 7);
    paint(vesabuf[2], 9, 10, 11);
    // The red sum is 270, more than a byte holds. Dividing each frame before adding would give 0 +
    // 1 + 2 + 63 = 66 instead of 67, so the division has to follow the sum.
    paint(vesabuf[3], 255, 255, 255);
    // Index and pointer are changed together. The average must not depend on them; they only
    // decide which frame comes next.
    vesaindex = 2;
    vesabuffer = vesabuf[2];
    nblit32();
    // (1+5+9+255)/4 = 67, (2+6+10+255)/4 = 68 rounded down, (3+7+11+255)/4 = 69
    EXPECT_EQ(bgr(12345), "69,68,67");
    EXPECT_EQ(vesaindex, 3);
    // Steps from index 3, which must wrap to 0 rather than run past the fourth frame.
    nblit32();
    EXPECT_EQ(vesaindex, 0);
    EXPECT_EQ(vesabuffer, vesabuf[0]);
}

TEST_F(Presentation, DoublingFillsRows40To439AndLeavesTheRest) {
    set_mode("640x480x32", 640, 480, 32);
    std::memset(vesamem, 0xC3, 640 * 480 * 4);
    for (int i = 0; i < frame_plane; ++i) {
        // Green holds the row and blue the low byte of the column, so a misplaced pixel can be
        // traced. Red runs with a period of 251, which does not divide the row length, so its
        // pattern shifts from row to row.
        vesabuffer[i] = static_cast<unsigned char>(i % 251);
        vesabuffer[frame_plane + i] = static_cast<unsigned char>(i / 320);
        vesabuffer[2 * frame_plane + i] = static_cast<unsigned char>(i % 320);
    }
    nblit32sux();
    EXPECT_EQ(vesabuffer, vesabuf[0]);
    auto word = [](int x, int y) {
        uint32_t w;
        std::memcpy(&w, vesamem + (y * 640 + x) * 4, 4);
        return w;
    };
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Rows 0 to 39 and 440 to 479 must keep the sentinel, because 200 doubled rows fill
            // 400 of 480 and leave 40 at each end.
            uint32_t expect = 0xC3C3C3C3u;
            if (y >= 40 && y < 440) {
                // Integer division maps each 2x2 square to one source pixel. Screen pixel (5, 43)
                // gives 320 * 1 + 2 = 322, so red is 322 % 251 = 71, green 1 and blue 2.
                int i = 320 * ((y - 40) / 2) + x / 2;
                expect = uint32_t(i % 251) * 65536u + uint32_t(i / 320) * 256u + uint32_t(i % 320 & 255);
            }
            ASSERT_EQ(word(x, y), expect) << x << "," << y;
        }
}

// Every instruction-set path this machine runs, against plain loops written from the
// pixel formats, on frames of random bytes and of the extremes; the screen bytes
// around the written ones must keep their sentinel.
// The 24-bit and doubled conversions (one table) and the 32-bit one (another), every
// path against the expected screen bytes, the bytes past the picture untouched.
TEST_F(Presentation, EveryPathMatchesThePlainConversion) {
    // The list is ordered from the plain loop to the best path, so front and back can be checked
    // by position.
    std::vector<const char*> paths = present_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front(), "plain");
    EXPECT_STREQ(present_path_current(), paths.back());   // the best path is the default
    EXPECT_FALSE(present_path_select("no-such-path"));
    const std::vector<const char*> words = blit32noblur_paths();
    ASSERT_FALSE(words.empty());
    EXPECT_STREQ(words.front(), "plain");
    EXPECT_STREQ(blit32noblur_path_current(), words.back());
    EXPECT_FALSE(blit32noblur_path_select("no-such-path"));
#if defined(QUILLON_X86_PATHS)
    EXPECT_STREQ(words.back(), "sse2");
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_STREQ(paths.back(), "avx2");
    }
#endif
    struct frame_case {
        const char* name;
        int fill;   // -1: random bytes
    };
    const frame_case cases[] = {{"random", -1}, {"black", 0}, {"white", 255}};
    constexpr int sentinel = 0x5C;
    // More bytes than any of the three blits should write, so one buffer size serves them all and
    // an overrun into the next 4096 bytes shows.
    constexpr int checked = 640 * 480 * 4 + 4096;   // the whole 640x480 screen and beyond
    // A fixed seed gives the same random frame on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::vector<unsigned char> frame(frame_bytes), want24(checked), want_sux(checked), want32(checked);
    for (const frame_case& c : cases) {
        for (auto& b : frame) b = static_cast<unsigned char>(c.fill < 0 ? rng() : c.fill);
        std::fill(want24.begin(), want24.end(), sentinel);
        std::fill(want_sux.begin(), want_sux.end(), sentinel);
        std::fill(want32.begin(), want32.end(), sentinel);
        for (int i = 0; i < frame_plane; ++i) {
            unsigned char r = frame[i], g = frame[frame_plane + i], b = frame[2 * frame_plane + i];
            // Pixels are packed without padding. The last one ends at byte 191999, so the sentinel
            // has to survive from byte 192000 on.
            want24[3 * i] = b;
            want24[3 * i + 1] = g;
            want24[3 * i + 2] = r;
            const unsigned char word[4] = {b, g, r, 0};
            std::copy(word, word + 4, &want32[4 * i]);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    // Source pixel 321 is row 1, column 1. Its square covers screen rows 42 and 43
                    // and columns 2 and 3, starting at byte (42 * 640 + 2) * 4 = 107528.
                    unsigned char* p = &want_sux[((40 + 2 * (i / 320) + dy) * 640 + 2 * (i % 320) + dx) * 4];
                    p[0] = b;
                    p[1] = g;
                    p[2] = r;
                    p[3] = 0;
                }
        }
        for (const char* path : paths) {
            SCOPED_TRACE(std::string(c.name) + " frame, path " + path);
            ASSERT_TRUE(present_path_select(path));
            EXPECT_STREQ(present_path_current(), path);
            set_mode("320x200x24", 320, 200, 24);
            std::copy(frame.begin(), frame.end(), vesabuffer);
            // Has to follow set_mode, which is what points vesamem at the screen of the new mode.
            std::memset(vesamem, sentinel, checked);
            nblit24noblur();
            EXPECT_TRUE(std::equal(want24.begin(), want24.end(), vesamem));
            EXPECT_EQ(vesabuffer, vesabuf[0]);
            set_mode("640x480x32", 640, 480, 32);
            std::copy(frame.begin(), frame.end(), vesabuffer);
            std::memset(vesamem, sentinel, checked);
            nblit32sux();
            EXPECT_TRUE(std::equal(want_sux.begin(), want_sux.end(), vesamem));
            EXPECT_EQ(vesabuffer, vesabuf[0]);
        }
        for (const char* path : words) {
            SCOPED_TRACE(std::string(c.name) + " frame, 32-bit path " + path);
            ASSERT_TRUE(blit32noblur_path_select(path));
            set_mode("320x200x32", 320, 200, 32);
            std::copy(frame.begin(), frame.end(), vesabuffer);
            std::memset(vesamem, sentinel, checked);
            nblit32noblur();
            EXPECT_TRUE(std::equal(want32.begin(), want32.end(), vesamem));
            EXPECT_EQ(vesabuffer, vesabuf[0]);
        }
    }
    // The chosen path is process-wide state, so the default is put back for tests that run later.
    present_path_select(paths.back());
    blit32noblur_path_select(words.back());
}

TEST(Fades, OneStepPerCallTowardsTheTarget) {
    std::vector<unsigned char> cosa(frame_bytes), dove(frame_bytes);
    // cosa holds the target and dove the picture that is changed in place.
    auto at = [&](int j, int c, int d) {
        cosa[j] = static_cast<unsigned char>(c);
        dove[j] = static_cast<unsigned char>(d);
    };
    at(0, 100, 150);
    at(1, 100, 99);
    at(2, 255, 0);
    // The last byte of the frame shows whether the loop reaches the end of all three planes.
    at(frame_bytes - 1, 0, 255);
    fade_in(cosa.data(), dove.data());
    EXPECT_EQ(dove[0], 150);   // already past the target: stays
    EXPECT_EQ(dove[1], 100);
    EXPECT_EQ(dove[2], 1);
    EXPECT_EQ(dove[frame_bytes - 1], 255);
    fade_in(cosa.data(), dove.data());
    EXPECT_EQ(dove[1], 100);
    EXPECT_EQ(dove[2], 2);

    // The mirror of the cases above: fade_out lowers bytes above the target by one and leaves
    // those at or below it alone.
    at(0, 100, 50);
    at(1, 100, 101);
    at(2, 0, 255);
    fade_out(cosa.data(), dove.data());
    EXPECT_EQ(dove[0], 50);
    EXPECT_EQ(dove[1], 100);
    EXPECT_EQ(dove[2], 254);
    fade_out(cosa.data(), dove.data());
    EXPECT_EQ(dove[1], 100);
    // fade_in left this byte at 255 on its target; at() did not touch it again, so two fade_out
    // calls towards 0 bring it to 253.
    EXPECT_EQ(dove[frame_bytes - 1], 253);
}

TEST(Fades, BlackAndWhiteStopAtTheEnds) {
    std::vector<unsigned char> f(frame_bytes);
    // 31 is odd, so each 256 bytes in a row take all 256 values, and every starting level is
    // faded.
    for (int j = 0; j < frame_bytes; ++j) f[j] = static_cast<unsigned char>(j * 31);
    std::vector<unsigned char> g = f;
    for (int n = 0; n < 255; ++n) fade_black(f.data());
    for (int j = 0; j < frame_bytes; ++j) ASSERT_EQ(f[j], 0) << j;
    // One call more than needed: a byte already at 0 must stay there and not wrap to 255.
    fade_black(f.data());
    EXPECT_EQ(f[7], 0);
    for (int n = 0; n < 255; ++n) fade_white(g.data());
    for (int j = 0; j < frame_bytes; ++j) ASSERT_EQ(g[j], 255) << j;
    std::vector<unsigned char> h(frame_bytes, 254);
    fade_white(h.data());
    EXPECT_EQ(h[100], 255);
    fade_white(h.data());
    EXPECT_EQ(h[100], 255);
}

TEST(Fades, TwoHundredFiftyFiveCallsReachAnyTarget) {
    std::vector<unsigned char> cosa(frame_bytes), up(frame_bytes), down(frame_bytes);
    for (int j = 0; j < frame_bytes; ++j) {
        cosa[j] = static_cast<unsigned char>(j * 13);
        // Both pictures start alike, so the two fades can be compared from the same point.
        up[j] = static_cast<unsigned char>(j * 7);
        down[j] = up[j];
    }
    for (int n = 0; n < 255; ++n) {
        fade_in(cosa.data(), up.data());
        fade_out(cosa.data(), down.data());
    }
    for (int j = 0; j < frame_bytes; ++j) {
        // A fade works in one direction, so it ends at the larger or the smaller of start and
        // target. For j = 20 the target is 260 & 255 = 4 and the start 140: up stays at 140, down
        // reaches 4 after 136 calls.
        ASSERT_EQ(up[j], std::max(cosa[j], static_cast<unsigned char>(j * 7))) << j;
        ASSERT_EQ(down[j], std::min(cosa[j], static_cast<unsigned char>(j * 7))) << j;
    }
}

}  // namespace

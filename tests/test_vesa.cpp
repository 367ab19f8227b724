// Mode selection over virtual VBE cards: what matches, in which order, and the fatal
// blocks for cards the driver refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/vbe_bios.h"
#include "video/vesa.h"

namespace {

// Builds a card from a mode list such as "320x200x32,640x480x32", by default VBE 2.0 with no
// failing call. A list that does not parse fails the calling test but does not stop it, so the
// card is returned either way.
vbe_card card_of(const std::string& modes, uint16_t version = 0x0200, unsigned failing = 0) {
    vbe_card c;
    c.version = version;
    c.failing = failing;
    std::string error;
    EXPECT_TRUE(vbe_parse_modes(modes, c.modes, error)) << error;
    return c;
}

// The error block goes to stdout; death tests watch stderr, so the child joins them.
void on_stderr(void (*f)()) {
    // Text still buffered for the old stdout has to go out first. Flushed after the dup2 it would
    // land on stderr, ahead of the error block, and break the match anchored at its start.
    std::fflush(stdout);
    dup2(2, 1);
    f();
}

// Mode lists: sizes that would wrap through an int are refused, not folded onto a
// real mode; the 64th mode is the last one a card can list, and the 65th is named as
// one too many rather than a bad mode.
TEST(VbeModeList, ParsedWithRangeChecks) {
    std::vector<vbe_card_mode> modes;
    std::string error;
    // The first three are 2^32 + 320, 2^32 + 200 and 2^32 + 32, which cut to 32 bits would read as
    // the valid 320x200x32. 2049 is one past the 2048 accepted below, and the last list ends in an
    // empty item.
    for (const char* bad : {"4294967616x200x32", "320x4294967496x32", "320x200x4294967328", "-320x200x32", "320x200x32x",
                            "320x200x32:nolfbx", "320x200", "2049x200x32", "320 x200x32", "320x200x32,"}) {
        EXPECT_FALSE(vbe_parse_modes(bad, modes, error)) << bad;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind("bad mode '", 0), 0u) << bad << ": " << error;
    }
    ASSERT_TRUE(vbe_parse_modes("2048x2048x15,320x200x32:nolfb", modes, error)) << error;
    EXPECT_EQ(modes[1].lfb, false);
    std::string list = "320x200x32";
    // Counts from 1 because the list already holds its first mode.
    for (int i = 1; i < 64; ++i) list += ",320x200x16";
    ASSERT_TRUE(vbe_parse_modes(list, modes, error)) << error;
    // The vector still held modes from the parse before, so exactly 64 means a parse replaces the
    // old contents rather than adding to them.
    EXPECT_EQ(modes.size(), 64u);
    // The extra mode is well formed by itself, so only the count can be at fault.
    EXPECT_FALSE(vbe_parse_modes(list + ",320x200x24", modes, error));
    EXPECT_EQ(error, "more than 64 modes");
}

struct selection_case {
    const char* modes;
    int xres, yres, bpp;
    int expected;   // index of the mode in the list, or -1
};

class FindVesaMode : public ::testing::TestWithParam<selection_case> {};

TEST_P(FindVesaMode, FirstListedMatchWithLinearFrameBuffer) {
    const auto& c = GetParam();
    vbe_card_install(card_of(c.modes));
    int mode = findvesamode(c.xres, c.yres, c.bpp);
    // The virtual card numbers its modes from 0x140 in list order: index 1 is mode 0x141. A failed
    // search gives plain -1, with no base added.
    EXPECT_EQ(mode, c.expected < 0 ? -1 : 0x140 + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, FindVesaMode,
    ::testing::Values(
        selection_case{"320x200x32,320x200x24,640x480x32", 320, 200, 32, 0},
        selection_case{"320x200x24,640x480x32", 320, 200, 32, -1},
        selection_case{"320x200x24,640x480x32", 320, 200, 24, 0},
        selection_case{"320x200x24,640x480x32", 640, 480, 32, 1},
        // Without the LFB attribute a mode is skipped and the search goes on.
        selection_case{"320x200x32:nolfb,320x200x32", 320, 200, 32, 1},
        selection_case{"320x200x32:nolfb", 320, 200, 32, -1},
        // Of two matches the first listed wins.
        selection_case{"640x480x32,320x200x32,320x200x32", 320, 200, 32, 1},
        // 16 bpp is told apart from 15 by the mask sizes, not BitsPerPixel.
        selection_case{"320x200x15,320x200x16", 320, 200, 16, 1},
        selection_case{"320x200x15", 320, 200, 16, -1},
        selection_case{"320x200x16,320x200x15", 320, 200, 15, 1},
        selection_case{"320x200x16", 320, 200, 32, -1},
        // 24 and 32 are told apart by BitsPerPixel.
        selection_case{"320x200x32", 320, 200, 24, -1},
        selection_case{"320x240x32,320x200x32", 320, 200, 32, 1}));

TEST(VbeSetMode, MinusOneTouchesNothing) {
    vbe_card_install(card_of("320x200x32"));
    // This is the value findvesamode returns when nothing matches, so a failed search can be
    // handed straight on without a BIOS mode set.
    EXPECT_EQ(vbesetmode(-1), -1);
    EXPECT_EQ(vbe_set_mode_calls(), 0);
    EXPECT_FALSE(vbe_current().graphics);
}

TEST(VbeSetMode, MapsTheModesBytesAndSetsAGaplessScanLine) {
    // The mapped size is width * height * bytes per pixel, and a line is width * bytes per pixel:
    // for 320x200x24 that is 320 * 200 * 3 = 192000 and 320 * 3 = 960, with no padding.
    struct {
        const char* mode;
        int bpp;
        uint32_t mapped;
        int bytes_per_line;
    } cases[] = {
        {"320x200x24", 24, 192000, 960},
        {"320x200x32", 32, 256000, 1280},
        {"640x480x32", 32, 1228800, 2560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        vbe_card_install(card_of(c.mode));
        ASSERT_EQ(vbesetmode(0x140), 1);
        EXPECT_EQ(vbe_last_mapping_size(), c.mapped);
        EXPECT_EQ(vbe_current().bytes_per_line, c.bytes_per_line);
        EXPECT_EQ(vbe_current().bits_per_pixel, c.bpp);
        // LBAddress holds the address the program can write through, while PhysBasePtr keeps the
        // card's physical address; the two must not be mixed up.
        EXPECT_EQ(LBAddress, reinterpret_cast<uintptr_t>(vbe_current().memory));
        EXPECT_EQ(ModeInfoBlock.PhysBasePtr, 0xE0000000u);
        // Mode 3 is the standard text mode, so setting it has to end the graphics state.
        biosvbesetmode(3);
        EXPECT_FALSE(vbe_current().graphics);
    }
}

TEST(VbeInfo, BlocksFollowThePublishedLayout) {
    vbe_card_install(card_of("320x200x16,640x480x32"));
    getvbeinfoblock();
    // The signature is four characters with no terminating zero, hence the explicit length.
    EXPECT_EQ(std::string(VbeInfoBlock.VESASignature, 4), "VESA");
    EXPECT_EQ(VbeInfoBlock.VESAVersion, 0x0200);
    unsigned count = 0;
    unsigned short* modes = getmodelist(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(modes[0], 0x140);
    EXPECT_EQ(modes[1], 0x141);
    // The list is heap memory that belongs to the caller.
    free(modes);
    getmodeinfoblock(0x140);
    EXPECT_EQ(ModeInfoBlock.XResolution, 320);
    EXPECT_EQ(ModeInfoBlock.YResolution, 200);
    EXPECT_EQ(ModeInfoBlock.BitsPerPixel, 16);
    EXPECT_EQ(ModeInfoBlock.RedMaskSize + ModeInfoBlock.GreenMaskSize + ModeInfoBlock.BlueMaskSize, 16);
    // Six green bits mean 5-6-5; a 15-bit mode has five, and the mask sizes are what tells the two
    // apart.
    EXPECT_EQ(ModeInfoBlock.GreenMaskSize, 6);
    // Bit 7 of the attributes says that the mode has a linear frame buffer.
    EXPECT_TRUE(ModeInfoBlock.ModeAttributes & 0x80);
}

// The call is a plain function pointer, so the lambdas in the table cannot capture anything. The
// block is a regular expression for the text after the header, which is why its stars are escaped.
struct fatal_case {
    const char* name;
    vbe_card card;
    void (*call)();
    const char* block;
};

TEST(VesaDeathTest, FatalCardsPrintTheBlockAndExitOne) {
    // In this style the child starts the test program again and runs this test from its top, so
    // the cards must be set up the same way on every run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const char* header = "-- Vesa 2\\.0 Error:\n";
    fatal_case cases[] = {
        {"VBE 1.2", card_of("320x200x32", 0x0102), [] { findvesamode(320, 200, 32); }, " \\* Vesa 2 required\n"},
        {"VBE 2.01", card_of("320x200x32", 0x0201), [] { findvesamode(320, 200, 32); }, " \\* Vesa 2 required\n"},
        {"stub", card_of("none"), [] { findvesamode(320, 200, 32); }, " \\* Vesa 'Stub' implementation found\n"},
        {"mode not listed", card_of("320x200x32"), [] { vbesetmode(0x150); }, " \\* Vesa Mode not supported\n"},
        {"mapping", card_of("320x200x32", 0x0200, fail_mapping), [] { vbesetmode(0x140); },
         " \\* Address mapping failed\n"},
        {"controller call", card_of("320x200x32", 0x0200, fail_controller_info), [] { findvesamode(320, 200, 32); },
         " \\* __Dpmi_Int failed\n"},
        {"mode info call", card_of("320x200x32", 0x0200, fail_mode_info), [] { findvesamode(320, 200, 32); },
         " \\* __Dpmi_Int failed\n"},
        {"set mode call", card_of("320x200x32", 0x0200, fail_set_mode), [] { vbesetmode(0x140); },
         " \\* __Dpmi_Int failed\n"},
        {"scan line call", card_of("320x200x32", 0x0200, fail_scan_line), [] { vbesetmode(0x140); },
         " \\* __Dpmi_Int failed\n"},
        {"other code", card_of("320x200x32"), [] { vesaerror(9); }, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        vbe_card_install(c.card);
        // A static's initialiser would run in the first turn only, so the pointer is assigned
        // separately to take each case's call.
        static void (*call)();
        call = c.call;
        // Anchored at both ends, the pattern allows nothing on stderr besides the header and the
        // block; for an unknown code that is the header alone.
        EXPECT_EXIT(on_stderr(call), ::testing::ExitedWithCode(1), std::string("^") + header + c.block + "$");
    }
}

// The version check is no simple minimum: 2.0 and 3.0 pass, while 2.01 is refused in the fatal
// cases.
TEST(VbeInfo, VersionThreeIsAccepted) {
    vbe_card_install(card_of("320x200x32", 0x0300));
    EXPECT_EQ(findvesamode(320, 200, 32), 0x140);
}

}  // namespace

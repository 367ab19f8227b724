// The driver's choice of screen mode and presentation routines, in process, over a
// table of virtual cards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "main/demo.h"
#include "platform/display/vbe_bios.h"
#include "video/frames.h"

namespace {

TEST(ModeChoice, RoutinesFollowTheModeFound) {
    // The 640x480 notice waits for a key; end of input counts as one.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    // The cases pin the preferences. In the first, 24 bits stands first in the list, yet the
    // 32-bit routines are expected, so depth counts and list order does not. In the second,
    // 320x200 in 24 bits beats 640x480 in 32, and both pointers get the same routine. In the last,
    // neither 320x200 in 16 bits nor 640x480 in 24 will do.
    struct {
        const char* modes;
        bool found;
        void (*blit)();
        void (*blitnoblur)();
        int sets;   // graphics modes set
        bool notice;
        int width;
    } cases[] = {
        {"320x200x24,640x480x32,320x200x32", true, nblit32, nblit32noblur, 1, false, 320},
        {"640x480x32,320x200x24", true, nblit24noblur, nblit24noblur, 1, false, 320},
        {"320x200x32:nolfb,320x200x24:nolfb,640x480x32", true, nblit32sux, nblit32sux, 2, true, 640},
        {"320x200x16,640x480x24", false, nullptr, nullptr, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        vbe_card card;
        std::string error;
        ASSERT_TRUE(vbe_parse_modes(c.modes, card.modes, error));
        vbe_card_install(card);
        // Cleared so that routines left by the case before cannot pass for this one's choice; the
        // last case expects both still null.
        blit = blitnoblur = nullptr;
        ::testing::internal::CaptureStdout();
        bool found = demo_choose_screen_mode();
        std::fflush(stdout);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(blit, c.blit);
        EXPECT_EQ(blitnoblur, c.blitnoblur);
        // The last case expects 0 after three that set modes, so the count must not carry over
        // from one card to the next.
        EXPECT_EQ(vbe_set_mode_calls(), c.sets);
        EXPECT_EQ(vbe_current().graphics, c.found);
        EXPECT_EQ(vbe_current().width, c.width);
        EXPECT_EQ(out, c.notice ? "Sorry: mode 320x240x 32 or 24 not found!!\n"
                                  "This may be a Matrox; SLOW emulation enabled\n"
                                  "(mode 640x480x32 found)\n"
                                  "Try to use UNIVBE or SDD to speed up!\n"
                                : "");
    }
}

}  // namespace

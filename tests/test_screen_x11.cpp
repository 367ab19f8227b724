// The X server's way of drawing, under an Xvfb of its own: the window holds exactly
// what our scaler draws (black borders, the picture's every pixel), drawn whole and
// then band by band, at the sizes a large window or a full screen takes. Left to us:
// a picture with fewer rows than the card's, and one where the server would pick
// other rows (its fixed-point steps put a row that sits exactly on a boundary in the
// row above, where we take the row below).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/screen_scaler.h"
#include "platform/native/x11_scale.h"
#include "program_run.h"
#include "temp_dir.h"

#if defined(QUILLON_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An X server on a display number it picks itself, so parallel runs never meet.
struct xvfb_server {
    pid_t pid = -1;
    std::string display;
    bool missing = false;   // no Xvfb on this machine
    explicit xvfb_server(const char* screen) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') display += c;
        close(fds[0]);
        if (display.empty() && pid > 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
            pid = -1;
        }
        if (!display.empty()) display = ":" + display;
    }
    ~xvfb_server() { stop(); }
    void stop() {   // the server shuts down, closing its clients' connections
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

constexpr int window_w = 2560, window_h = 1600;

// The window against a plain draw of the mode's memory into a black window.
int window_differs(Display* d, Window w, const vbe_current_mode& m, screen_rect r, screen_target_format f) {
    std::vector<uint32_t> want(static_cast<size_t>(window_w) * window_h, 0);
    screen_scaler plain;
    plain.configure(m, r, f, false);
    plain.draw(m, reinterpret_cast<unsigned char*>(want.data()), window_w * 4);
    XImage* got = XGetImage(d, w, 0, 0, window_w, window_h, AllPlanes, ZPixmap);
    if (!got) return -1;
    int wrong = 0;
    for (int y = 0; y < window_h; ++y)
        for (int x = 0; x < window_w; ++x)
            if ((XGetPixel(got, x, y) & 0xFFFFFF) != want[static_cast<size_t>(y) * window_w + x]) {
                if (wrong < 3) ADD_FAILURE() << "differs at " << x << "," << y;
                ++wrong;
            }
    XDestroyImage(got);
    return wrong;
}

void fill(std::vector<unsigned char>& memory, int line, int from_row, int to_row, uint32_t seed) {
    for (int y = from_row; y < to_row; ++y)
        for (int x = 0; x < line; ++x)
            memory[static_cast<size_t>(y) * line + x] =
                static_cast<unsigned char>((seed * 2654435761u) ^ (static_cast<unsigned>(x) * 40503u + y) >> 3);
}

TEST(ScreenX11, TheServerShowsOurPixelsWholeAndBandByBand) {
    xvfb_server server("2560x1600x24");
    if (server.missing) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    Display* d = XOpenDisplay(server.display.c_str());
    ASSERT_NE(d, nullptr);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, window_w, window_h, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    ASSERT_TRUE(x11_scale_open(d, w));
    Visual* v = DefaultVisual(d, DefaultScreen(d));
    const auto shift = [](unsigned long mask) {
        int s = 0;
        while (s < 32 && !(mask >> s & 1)) ++s;
        return s;
    };
    const screen_target_format f{shift(v->red_mask), shift(v->green_mask), shift(v->blue_mask)};
    struct draw_case {
        const char* name;
        int w, h, bpp;
        screen_rect picture;
        bool served;
    };
    const draw_case cases[] = {
        {"4:3 full screen at 16:10: 6.67 across, 8 down", 320, 200, 32, {213, 0, 2133, 1600}, true},
        {"5 across, 6 down", 320, 200, 32, {480, 200, 1600, 1200}, true},
        {"24-bit, 4 across, 4.8 down", 320, 200, 24, {7, 3, 1280, 960}, true},
        {"640x480, 1.5 both ways", 640, 480, 32, {0, 0, 960, 720}, false},   // the server's ties round down
        {"fewer rows than the card's", 320, 200, 32, {0, 0, 640, 150}, false},
    };
    for (const draw_case& c : cases) {
        SCOPED_TRACE(c.name);
        const int line = c.w * c.bpp / 8;
        std::vector<unsigned char> memory(static_cast<size_t>(line) * c.h);
        fill(memory, line, 0, c.h, 1);
        vbe_current_mode m;
        m.graphics = true;
        m.width = c.w;
        m.height = c.h;
        m.bits_per_pixel = c.bpp;
        m.red_size = m.green_size = m.blue_size = 8;
        m.bytes_per_line = line;
        m.memory = memory.data();
        ASSERT_EQ(x11_scale_configure(m, c.picture, window_w, window_h), c.served);
        if (!c.served) continue;
        x11_scale_draw(m, true);
        EXPECT_EQ(window_differs(d, w, m, c.picture, f), 0) << "whole";
        fill(memory, line, 50, 81, 2);   // a band
        x11_scale_draw(m, false);
        EXPECT_EQ(window_differs(d, w, m, c.picture, f), 0) << "a band";
        fill(memory, line, c.h - 1, c.h, 3);
        x11_scale_draw(m, false);
        EXPECT_EQ(window_differs(d, w, m, c.picture, f), 0) << "the last row";
        fill(memory, line, 0, 1, 4);
        x11_scale_draw(m, false);
        EXPECT_EQ(window_differs(d, w, m, c.picture, f), 0) << "the first row";
        x11_scale_draw(m, false);   // nothing changed
        EXPECT_EQ(window_differs(d, w, m, c.picture, f), 0) << "nothing changed";
    }
    x11_scale_close();
    XCloseDisplay(d);
}

// The display going away under a playing window ends the program at once, with a word
// on stderr and status 1: Xlib's own way out would leave it waiting on the dead server.
TEST(ScreenX11, ALostDisplayEndsTheProgramWithStatusOne) {
    xvfb_server server("1280x1024x24");
    if (server.missing) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    temp_dir dir("quillon-x11-lost");
    bool ended = false;
    program_stop stop;
    stop.signal = 0;   // the program is not stopped: it ends by itself
    stop.before = [&](pid_t pid) {
        server.stop();
        // A hang is a failure, not a test that never ends.
        const int gone = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        pollfd p{gone, POLLIN, 0};
        ended = gone >= 0 && poll(&p, 1, 120000) == 1;
        if (gone >= 0) close(gone);
        if (!ended) kill(pid, SIGKILL);
    };
    const program_output r = run_program_until(dir.path, "--window --nosound --shots 3 --out " + shell_quote(dir.at("shots")),
                                               dir / "shots" / "shot-000003.png",
                                               "SDL_VIDEODRIVER=x11 DISPLAY=" + server.display, stop);
    EXPECT_TRUE(ended) << "still running two minutes after the display went";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("quillon: the connection to the display " + server.display + " was lost\n"), std::string::npos)
        << r.err;
}

}  // namespace

#else

TEST(ScreenX11, TheServerShowsOurPixelsWholeAndBandByBand) { GTEST_SKIP() << "built without Xlib"; }
TEST(ScreenX11, ALostDisplayEndsTheProgramWithStatusOne) { GTEST_SKIP() << "built without Xlib"; }

#endif

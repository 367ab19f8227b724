// The console's key poll. A key in the terminal (or in the window) counts; so does the
// end of standard input, so that a run fed from a pipe or /dev/null never waits forever.
#include "platform/program/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/display/screen.h"

bool platform_key_available() {
    if (screen_take_key()) return true;
    termios saved{};
    bool tty = isatty(0) && tcgetattr(0, &saved) == 0;
    if (tty) {   // one key, not a whole line, as on the PC's keyboard
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    pollfd p{0, POLLIN, 0};
    int r = poll(&p, 1, 10);   // the caller polls in a loop: don't spin the CPU
    if (tty) tcsetattr(0, TCSANOW, &saved);
    return r != 0;   // data, end of input, a closed descriptor or an error all end the wait
}

// The browser build's entry point. Under Asyncify the program's main returns long after
// the first call into it has unwound to the browser, and nothing would take its status
// from there; exit does (the page's onExit, node's exit status).
#include <emscripten.h>

#include <cstdlib>

int quillon_main(int argc, char** argv);   // main/main.cpp, renamed for this build

// exit unwinds the program's stack by throwing ExitStatus, and after the first yield it
// does so inside the browser's promise job that resumed the program: uncaught there it
// would be reported as an error at every end. It is the end of the run, already told
// (onExit); anything else thrown goes on as before.
// clang-format off
EM_JS(void, js_quiet_exit, (), {
    Asyncify.handleAsync = (startAsync) => Asyncify.handleSleep((wakeUp) => {
        startAsync().then((value) => {
            try {
                wakeUp(value);
            } catch (e) {
                if (!(e instanceof ExitStatus)) throw e;
            }
        });
    });
});
// clang-format on

int main(int argc, char** argv) {
    js_quiet_exit();
    std::exit(quillon_main(argc, argv));
}

// Linked into every test binary. Tests never open a real window or sound device, nor
// read the user's settings, and the programs they start inherit that. The program keeps its loaded scenes until it
// ends and fatal errors exit at once, so leak reports under the sanitizers are noise.
#include <cstdlib>

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

const bool environment_set = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    // The user's own settings file stays out of the programs the tests run.
    setenv("XDG_CONFIG_HOME", "/nonexistent/quillon-test-config", 0);
    return true;
}();

}  // namespace

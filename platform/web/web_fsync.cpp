// fsync for the browser build. Emscripten 3.1.6's own fails on node's real file system
// (it looks for a mount that NODERAWFS streams lack); there node's fsync does the work,
// and the page's in-memory files have nothing to flush.
#include <emscripten.h>
#include <unistd.h>

// clang-format off
EM_JS(int, js_fsync, (int fd), {
    if (!ENVIRONMENT_IS_NODE) return 0;
    try {
        var stream = FS.getStream(fd);
        if (!stream) return -1;
        if (stream.nfd !== undefined) require('fs').fsyncSync(stream.nfd);
        return 0;
    } catch (e) {
        return -1;
    }
});
// clang-format on

extern "C" int fsync(int fd) { return js_fsync(fd); }

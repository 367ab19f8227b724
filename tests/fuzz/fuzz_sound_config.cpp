// Fuzzes the sound set-up file: its parser on the text, and the load from a file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fatal_exit.h"
#include "platform/sound/midas_config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::in_scratch here;
    const std::string text(reinterpret_cast<const char*>(data), size);
    midas_config c = midas_config_parse(text);
    if (c.rate < 8000 || c.rate > 192000 || c.buffer < 64 || c.buffer > 16384) std::abort();
    std::FILE* f = std::fopen("sound.conf", "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string why;
    midas_config loaded = midas_config_load("sound.conf", &why);
    if (size > 65536) return 0;   // refused as too large: not a set-up
    if (!why.empty() || loaded.device != c.device || loaded.rate != c.rate || loaded.buffer != c.buffer) std::abort();
    return 0;
}

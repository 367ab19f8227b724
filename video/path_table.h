// One routine's instruction-set paths: a table of named entries, the plain loop first,
// each with the test of whether this CPU runs it. The last runnable entry serves from
// its first use, unless a test chooses another by name.
//
// Beside the plain loop a kernel has at most one x86-64 path (SSE2, the baseline, or
// AVX2, each function carrying its own target so the program runs on any x86-64) and
// one wasm SIMD path. Which of them a build compiles is said once, here:
// QUILLON_X86_PATHS or QUILLON_WASM_PATHS. A build with QUILLON_PLAIN_PATHS defined
// has the plain loops alone, as a machine of any other instruction set does.
#pragma once
#include <cstddef>
#include <cstring>
#include <vector>

#if !defined(QUILLON_PLAIN_PATHS)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define QUILLON_X86_PATHS 1
#elif defined(__wasm_simd128__)
#define QUILLON_WASM_PATHS 1
#endif
#endif

// The runs tests of the entries.
inline bool path_always() { return true; }
#if defined(QUILLON_X86_PATHS)
inline bool path_has_avx2() { return __builtin_cpu_supports("avx2"); }
#endif

template <typename Path>
class path_table {
public:
    template <std::size_t N>
    constexpr explicit path_table(const Path (&paths)[N]) : paths_(paths), count_(N) {}

    const Path& current() {
        if (!current_)
            for (std::size_t i = 0; i < count_; ++i)
                if (paths_[i].runs()) current_ = &paths_[i];
        return *current_;
    }
    std::vector<const char*> names() const {   // baseline first; the last is the default
        std::vector<const char*> names;
        for (std::size_t i = 0; i < count_; ++i)
            if (paths_[i].runs()) names.push_back(paths_[i].name);
        return names;
    }
    bool select(const char* name) {   // false (and no change) if not runnable here
        for (std::size_t i = 0; i < count_; ++i)
            if (std::strcmp(paths_[i].name, name) == 0 && paths_[i].runs()) {
                current_ = &paths_[i];
                return true;
            }
        return false;
    }

private:
    const Path* paths_;
    std::size_t count_;
    const Path* current_ = nullptr;
};

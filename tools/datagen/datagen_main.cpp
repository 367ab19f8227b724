// datagen: writes the show's pictures and scenes into a data directory.
//   datagen OUTDIR            every file, then its running time and packed sizes
//   datagen --leaf-mask FILE  the 320x200 mask of leaf pixels of foglie.raw (for tests)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "datagen.h"
#include "tools/common/whole_file.h"

namespace {

// Reports a failed write on stderr itself, so callers only turn false into exit status 1.
bool write_file(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::string error;
    if (write_whole_file(path.string(), bytes.data(), bytes.size(), error)) return true;
    std::fprintf(stderr, "datagen: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--leaf-mask") == 0) {
        return write_file(argv[2], make_foglie_mask()) ? 0 : 1;
    }
    // A lone argument starting with '-' is refused, so --leaf-mask without its FILE prints the
    // usage instead of naming a directory.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: datagen OUTDIR | datagen --leaf-mask FILE\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Read again after the last write, so the printed time covers generating and writing.
    const auto start = std::chrono::steady_clock::now();
    std::vector<generated_file> files;
    // Everything is generated in memory before the first write, so an exception here leaves
    // existing files untouched; a write failing later keeps those already written.
    try {
        files = generate_all();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datagen: %s\n", e.what());
        return 1;
    }
    std::size_t packed = 0, unpacked = 0, total = 0;
    for (const generated_file& f : files) {
        if (!write_file(dir / f.name, f.bytes)) return 1;
        total += f.bytes.size();
        // The length test comes first because size() - 4 is unsigned: for a 3-character name it
        // would wrap, and compare would throw.
        if (f.name.size() > 4 && f.name.compare(f.name.size() - 4, 4, ".qbx") == 0) {
            packed += f.bytes.size();
            unpacked += f.unpacked_size;
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The percentage is packed over unpacked: 16000 bytes from 64000 prints 25.0%. With no packed
    // pictures it prints 0.0 rather than dividing by zero.
    std::printf("datagen: %zu files, %zu bytes in %.2f s; packed pictures %zu bytes from %zu (%.1f%%)\n",
                files.size(), total, secs, packed, unpacked, unpacked ? 100.0 * packed / unpacked : 0.0);
    return 0;
}

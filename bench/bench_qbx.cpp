// The packed-picture stream: decoder throughput (MB/s of output) and the packer's
// compression against gzip -9 on the same pictures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "res/qbx_stream.h"
#include "tools/qbxpack/qbx_encoder.h"

namespace {

using bytes = std::vector<unsigned char>;

// Gathers a list of pictures, packs each one, and compares the packed size with gzip's in a
// printed table before timing decoder and packer on the same list. The list is built once and then
// stays fixed, so a benchmark argument can be a plain index into it. Registration already asks for
// its length, so the pictures are loaded during static initialisation, before main starts.
struct picture {
    std::string name;
    bytes data;
};

// Lays the planes one after another, each row by row. Smooth waves plus three random bits give
// data that is neither trivial nor hopeless to pack.
bytes synthetic(int w, int h, int planes) {
    bytes b;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The sum stays between 128 - 110 = 18 and 128 + 110 + 7 = 245, so the mask below
                // never wraps a value.
                double v = 128 + 60 * std::sin(x / (9.0 + p)) + 50 * std::cos(y / 7.0 + x / 31.0) + (std::rand() & 7);
                b.push_back(static_cast<unsigned char>(static_cast<int>(v) & 0xFF));
            }
    return b;
}

// The generated pictures when they are there, synthetic ones otherwise.
const std::vector<picture>& pictures() {
    static std::vector<picture> list = [] {
        std::vector<picture> l;
        std::error_code ec;
        // With the error code passed in, a directory that cannot be opened yields an empty range
        // instead of an exception, and the synthetic pictures take over.
        for (const auto& e : std::filesystem::directory_iterator(QUILLON_DATA_DIR, ec)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".raw" || e.file_size(ec) < 1024) continue;
            std::ifstream f(e.path(), std::ios::binary);
            l.push_back({e.path().filename().string(), bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>())});
        }
        if (l.empty()) {
            l.push_back({"synthetic 256x256", synthetic(256, 256, 1)});
            l.push_back({"synthetic 320x600", synthetic(320, 200, 3)});
        }
        return l;
    }();
    return list;
}

std::size_t gzip_size(const bytes& data) {
    const std::string path = std::filesystem::temp_directory_path() / "bench_qbx_gzip.bin";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before gzip opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    std::size_t size = 0;
    if (FILE* p = popen(("gzip -9 -c '" + path + "' | wc -c").c_str(), "r")) {
        // Zero stands for a failed measurement, and it then shows as 0.0% in the table.
        if (std::fscanf(p, "%zu", &size) != 1) size = 0;
        pclose(p);
    }
    std::remove(path.c_str());
    return size;
}

void BM_decode(benchmark::State& state) {
    const picture& pic = pictures()[static_cast<std::size_t>(state.range(0))];
    // Packing happens outside the timed loop, so the figure is the decoder's alone. out has
    // exactly the unpacked size, which is also the size the throughput counts.
    const bytes packed = qbx_pack(pic.data.data(), pic.data.size());
    bytes out(pic.data.size());
    for (auto _ : state) {
        qbx_result r = qbx_decode(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
    state.SetLabel(pic.name);
}

// Throughput here counts the input bytes, so it can be read against the decoder's output rate for
// the same picture.
void BM_pack(benchmark::State& state) {
    const picture& pic = pictures()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) benchmark::DoNotOptimize(qbx_pack(pic.data.data(), pic.data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pic.data.size()));
    state.SetLabel(pic.name);
}

// Registers one run per picture, with its index as the argument that the benchmarks read through
// state.range(0).
void pictures_args(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < pictures().size(); ++i) b->Arg(static_cast<int64_t>(i));
}

}  // namespace

BENCHMARK(BM_decode)->Apply(pictures_args);
BENCHMARK(BM_pack)->Apply(pictures_args)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::printf("%-24s %9s %9s %7s %9s %7s\n", "picture", "bytes", "qbx", "ratio", "gzip -9", "ratio");
    std::size_t total = 0, total_qbx = 0, total_gz = 0;
    for (const picture& p : pictures()) {
        const std::size_t q = qbx_pack(p.data.data(), p.data.size()).size(), g = gzip_size(p.data);
        total += p.data.size(), total_qbx += q, total_gz += g;
        std::printf("%-24s %9zu %9zu %6.1f%% %9zu %6.1f%%\n", p.name.c_str(), p.data.size(), q, 100.0 * q / p.data.size(), g,
                    100.0 * g / p.data.size());
    }
    // The overall ratio divides summed sizes, so large pictures weigh more than in a mean of the
    // single ratios. total is not zero, as the list falls back to synthetic pictures when nothing
    // is found.
    std::printf("%-24s %9zu %9zu %6.1f%% %9zu %6.1f%%\n\n", "all", total, total_qbx, 100.0 * total_qbx / total, total_gz,
                100.0 * total_gz / total);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The packed-picture stream and the loaders: decoder edge cases on hand-built streams,
// encoder round trips, and the fatal block for every malformed or missing file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "res/loaders.h"
#include "res/qbx_stream.h"
#include "temp_dir.h"
#include "tools/qbxpack/qbx_encoder.h"

namespace {

using bytes = std::vector<unsigned char>;

// Builds streams code by code, independently of the encoder.
class stream {
public:
    // Packs bits from the high end into a tag byte that is reserved in the output before the data
    // bytes that follow it. Bits 1, 1, 0 and then byte(0) give 0xC0, 0x00.
    stream& bit(unsigned b) {
        // A new tag byte is opened when the next bit arrives, not when the eighth is written. Data
        // bytes that follow a full tag therefore come before the next one, which is the order a
        // decoder meets them in.
        if (bits_ == 0) {
            tag_ = out.size();
            out.push_back(0);
            bits_ = 8;
        }
        --bits_;
        // Reached by index, because push_back may have moved the buffer since the tag was
        // reserved.
        if (b) out[tag_] = static_cast<unsigned char>(out[tag_] | 1u << bits_);
        return *this;
    }
    // Whole bytes go to the end of the output and leave the open tag's free bits for later codes.
    stream& byte(unsigned v) {
        out.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // The leading 1 is implied. Each lower bit is written after a flag that is 1 while more
    // follow, so 5 (binary 101) becomes 1 0, 0 1. v must be at least 2: 1 would write nothing, and
    // 0 has no top bit to find.
    stream& gamma(unsigned v) {
        int top = 31;
        while (!(v >> top)) --top;
        for (int k = top - 1; k >= 0; --k) bit(k != 0), bit(v >> k & 1);
        return *this;
    }
    stream& literal(unsigned v) { return bit(0).byte(v); }
    // The high part is raised by 3 because gamma 2 in this place means repeat. Offset 70000 is
    // written as gamma(273 + 3) and the byte 112. For offsets below 128 the decoder copies more
    // than n.
    stream& pair(unsigned offset, unsigned n) { return bit(1).bit(0).gamma((offset >> 8) + 3).byte(offset & 255).gamma(n); }
    // Carries a length but no offset; the decoder has to remember the offset of the last full
    // pair.
    stream& repeat(unsigned n) { return bit(1).bit(0).gamma(2).gamma(n); }
    // One byte holds both values, so the offset must be 1 to 127 and the length 2 or 3. Offset 5
    // with length 3 is the byte 11.
    stream& short_match(unsigned offset, unsigned length) { return bit(1).bit(1).bit(0).byte(offset << 1 | (length - 2)); }
    // Four bits, high bit first, give a distance of 1 to 15 for a one-byte copy; 0 stands for a
    // zero byte instead.
    stream& single(unsigned d) { return bit(1).bit(1).bit(1).bit(d >> 3 & 1).bit(d >> 2 & 1).bit(d >> 1 & 1).bit(d & 1); }
    // The same prefix as a short match, but with offset 0. The length bit is then free, so codes 0
    // and 1 both end the stream.
    stream& end(unsigned code = 0) { return bit(1).bit(1).bit(0).byte(code); }
    bytes out;

private:
    // Position of the open tag byte, which has meaning only while bits_ is above 0.
    std::size_t tag_ = 0;
    // Free bits left in the tag byte; 0 makes the next bit open a new one.
    int bits_ = 0;
};

struct decoded {
    qbx_status status;
    bytes out;
};

// The fill value differs from 0, so a zero byte that was counted but not stored would show. The
// result is cut to the bytes reported as written, also when decoding fails.
decoded decode(const bytes& in, std::size_t cap = 4096) {
    bytes out(cap, 0xEE);
    qbx_result r = qbx_decode(in.data(), in.size(), out.data(), out.size());
    out.resize(r.written);
    return {r.status, out};
}

// Steps of 7 modulo 256 repeat only after 256 bytes, so a copy from a slightly wrong offset gives
// different values.
stream literals(int count) {
    stream s;
    for (int i = 0; i < count; ++i) s.literal(static_cast<unsigned>(i * 7 + 3) & 255);
    return s;
}

TEST(QbxDecode, EndCodes) {
    for (unsigned code : {0x00u, 0x01u}) {
        decoded d = decode({0xC0, static_cast<unsigned char>(code)});
        EXPECT_EQ(d.status, qbx_status::ok);
        EXPECT_TRUE(d.out.empty());
    }
}

TEST(QbxDecode, OffsetOneFillsARun) {
    // Source and destination overlap: each copied byte is the source of the next, so the copy has
    // to run forwards byte by byte. One literal and 10 + 2 copies make 13.
    decoded d = decode(stream().literal('A').pair(1, 10).end().out);
    ASSERT_EQ(d.status, qbx_status::ok);
    EXPECT_EQ(d.out, bytes(13, 'A'));   // offsets below 128 copy N + 2
}

TEST(QbxDecode, Offset127CopiesTwoMoreThan128) {
    decoded a = decode(literals(200).pair(127, 5).end().out);
    decoded b = decode(literals(200).pair(128, 5).end().out);
    ASSERT_EQ(a.status, qbx_status::ok);
    ASSERT_EQ(b.status, qbx_status::ok);
    EXPECT_EQ(a.out.size(), 207u);
    EXPECT_EQ(b.out.size(), 205u);
    // Position 200 less 127 is 73, and less 128 is 72. The extra two bytes continue the same copy.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a.out[200 + i], a.out[73 + i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.out[200 + i], b.out[72 + i]);
}

TEST(QbxDecode, SingleByteCodes) {
    // D = 0 reads no data byte: the next tag byte and the end code must still line up.
    decoded z = decode(stream().literal('x').single(0).end().out);
    ASSERT_EQ(z.status, qbx_status::ok);
    EXPECT_EQ(z.out, (bytes{'x', 0}));
    // The first code reaches three back from position 3 to 'a'; the second copies the byte just
    // written.
    decoded n = decode(stream().literal('a').literal('b').literal('c').single(3).single(1).end().out);
    ASSERT_EQ(n.status, qbx_status::ok);
    EXPECT_EQ(n.out, (bytes{'a', 'b', 'c', 'a', 'a'}));
}

TEST(QbxDecode, RepeatAfterShortMatchUsesTheLastFullPair) {
    // The pair copies exactly 3 because 200 is not below 128. The short match then copies from 303
    // - 5 = 298, and the repeat from 306 - 200 = 106. Had the short match replaced the remembered
    // offset, the repeat would start at 301.
    decoded d = decode(literals(300).pair(200, 3).short_match(5, 3).repeat(4).end().out);
    ASSERT_EQ(d.status, qbx_status::ok);
    ASSERT_EQ(d.out.size(), 310u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.out[300 + i], d.out[100 + i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.out[303 + i], d.out[298 + i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.out[306 + i], d.out[106 + i]) << i;
}

struct malformed_case {
    const char* name;
    bytes data;
    // Size of the output buffer in bytes. The loader test also turns it into a square picture, so
    // a case whose size is not a square is skipped there.
    std::size_t cap;
    qbx_status status;
};

// Shared by the decoder test, which checks the exact status, and the loader test, where each case
// must end in the same fatal block.
std::vector<malformed_case> malformed_cases() {
    bytes long_gamma = {0xBF};   // a code pair whose gamma number grows without bound
    // The stream holds 83 pairs of flag and value bit, too many for a 64-bit number. The expected
    // status is output_full, so the decoder has to give up while input is left.
    for (int i = 0; i < 20; ++i) long_gamma.push_back(0xFF);
    return {
        {"empty", {}, 64, qbx_status::input_end},
        {"no end code", literals(3).out, 64, qbx_status::input_end},
        {"cut inside a code", {0xBF, 0xFF}, 64, qbx_status::input_end},
        {"cut before a data byte", stream().bit(0).out, 64, qbx_status::input_end},
        {"gamma without bound", long_gamma, 64, qbx_status::output_full},
        {"literal past the buffer", literals(5).end().out, 4, qbx_status::output_full},
        {"run past the buffer", stream().literal(1).pair(1, 100).end().out, 64, qbx_status::output_full},
        {"zero byte past the buffer", stream().single(0).end().out, 0, qbx_status::output_full},
        {"repeat before any pair", literals(4).repeat(2).end().out, 64, qbx_status::no_last_offset},
        {"repeat after a short match only", literals(4).short_match(2, 2).repeat(2).end().out, 64,
         qbx_status::no_last_offset},
        {"pair before the start", literals(2).pair(5, 2).end().out, 64, qbx_status::bad_offset},
        {"pair with offset 0", literals(2).pair(0, 2).end().out, 64, qbx_status::bad_offset},
        {"far pair before the start", literals(2).pair(70000, 2).end().out, 64, qbx_status::bad_offset},
        {"short match before the start", literals(2).short_match(3, 2).end().out, 64, qbx_status::bad_offset},
        {"single byte before the start", stream().single(1).end().out, 64, qbx_status::bad_offset},
    };
}

TEST(QbxDecode, MalformedStreamsStopSafely) {
    for (const malformed_case& c : malformed_cases()) {
        bytes in = c.data;   // exact size, so ASan sees any read past the end
        // Exactly as large as the case allows, so a write past the end is as visible to ASan as a
        // read.
        std::vector<unsigned char> out(c.cap);
        qbx_result r = qbx_decode(in.data(), in.size(), out.data(), out.size());
        EXPECT_EQ(r.status, c.status) << c.name;
        // The count must stay within the buffer on failure too, since decode() trims its result by
        // it.
        EXPECT_LE(r.written, c.cap) << c.name;
    }
}

// Lays out the planes one after another. Each has a slightly different horizontal wave, so they
// are similar but not equal.
bytes picture(int w, int h, int planes) {
    bytes b;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double v = 128 + 60 * std::sin(x / (9.0 + p)) + 50 * std::cos(y / 7.0 + x / 31.0);
                // v stays between 18 and 238, so it fits a byte. Clearing the low three bits turns
                // slow slopes into runs of equal bytes that pack well.
                b.push_back(static_cast<unsigned char>(static_cast<int>(v) & 0xF8));   // posterised
            }
    return b;
}

TEST(QbxPack, RoundTrips) {
    std::srand(7);
    bytes noise(20000);
    for (auto& v : noise) v = static_cast<unsigned char>(std::rand() >> 7);
    bytes runs;
    // Run lengths go from 1 to 97 and the values cycle through 0 to 4, mixing short and long runs.
    for (int i = 0; i < 300; ++i) runs.insert(runs.end(), static_cast<std::size_t>(1 + i % 97), static_cast<unsigned char>(i % 5));
    bytes periodic;
    // An eight-byte pattern that moves up by one every 4000 bytes, so long matches are broken now
    // and then.
    for (int i = 0; i < 30000; ++i) periodic.push_back(static_cast<unsigned char>("quillon-"[i % 8] + i / 4000));
    bytes sparse(70000, 0);
    // Lone bytes 611 apart split the zeros into long runs.
    for (std::size_t i = 0; i < sparse.size(); i += 611) sparse[i] = static_cast<unsigned char>(i);
    struct item {
        const char* name;
        bytes data;
    } items[] = {{"empty", {}},         {"one byte", {42}},      {"two zeros", {0, 0}},
                 {"noise", noise},       {"runs", runs},          {"periodic", periodic},
                 {"sparse", sparse},     {"plane 256x256", picture(256, 256, 1)},
                 {"planar 320x600", picture(320, 200, 3)}, {"zeros 192000", bytes(192000, 0)}};
    for (const item& it : items) {
        bytes packed = qbx_pack(it.data.data(), it.data.size());
        // No spare room: the decoder has to finish, end code included, with a buffer of exactly
        // the original size.
        std::vector<unsigned char> out(it.data.size());
        qbx_result r = qbx_decode(packed.data(), packed.size(), out.data(), out.size());
        ASSERT_EQ(r.status, qbx_status::ok) << it.name;
        ASSERT_EQ(r.written, it.data.size()) << it.name;
        EXPECT_EQ(out, it.data) << it.name;
        std::printf("  %-16s %7zu -> %7zu bytes\n", it.name, it.data.size(), packed.size());
        // The name is turned into a std::string so that text and not pointers are compared. Noise
        // and tiny inputs are left out because they cannot be expected to shrink to half.
        if (it.data.size() > 1000 && it.name != std::string("noise")) {
            EXPECT_LT(packed.size(), it.data.size() / 2) << it.name;
        }
    }
}

// Files and the fatal block.
// Named after the running test, in the run's own directory.
std::string test_path(const std::string& name) {
    // The test's name in the path keeps two tests from using each other's files.
    return (run_dir() / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name)).string();
}

std::string temp_file(const std::string& name, const bytes& data) {
    std::string path = test_path(name);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a loader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
}

std::string read_text(const std::string& path) {
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty string.
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Runs f in a death-test child with stdout going to a file; checks exit status 1 and
// that stdout is exactly the expected text.
template <typename F>
void expect_fatal(F f, const std::string& expected, const std::string& label, const std::string& err = "") {
    const std::string out = test_path("stdout.txt");
    // Removes output left by an earlier call in the same test, which could otherwise pass for this
    // child's text.
    std::remove(out.c_str());
    // f runs in the child, so its exit and the redirected stdout do not affect the test process.
    // err is a pattern searched for in the child's stderr; the empty default accepts anything.
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
            f();
        },
        testing::ExitedWithCode(1), err)
        << label;
    EXPECT_EQ(read_text(out), expected) << label;
}

const std::string header = "-- qbx DemoSystem Error:\n";
const std::string decompression = header + " * File decompression failed\n";

TEST(QbxLoaders, MalformedPackedFilesAreFatal) {
    // In this style the child starts the program again and repeats the test up to its death
    // statement. Files prepared before that are written again, so the setup must bear repeating.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const malformed_case& c : malformed_cases()) {
        // Turns the buffer size into a square picture: 64 bytes become 8x8, 4 become 2x2 and 0
        // becomes 0x0.
        const int side = static_cast<int>(std::sqrt(static_cast<double>(c.cap)));
        if (side * side != static_cast<int>(c.cap)) continue;
        std::string path = temp_file("bad.qbx", c.data);
        expect_fatal([&] {
            std::vector<unsigned char> buf(c.cap);
            loadqbx(side, side, buf.data(), path.c_str());
        }, decompression, c.name);
    }
    // A stream longer than the image is read only up to the image size, so its end is lost.
    bytes text(4096, 'x');
    // Random bytes do not pack, so the stream comes out longer than the 4096 bytes of the image
    // and its end code lies beyond them.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<unsigned char>(std::rand());
    std::string path = temp_file("long.qbx", qbx_pack(text.data(), text.size()));
    expect_fatal([&] {
        std::vector<unsigned char> buf(4096);
        loadqbx(64, 64, buf.data(), path.c_str());
    }, decompression, "stream longer than its image");
}

TEST(QbxLoaders, MissingFilesAndErrorCodes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsigned char buf[16];
    expect_fatal([&] { loadraw(4, 4, buf, "/nonexistent/picture.raw"); }, decompression, "raw");
    expect_fatal([&] { loadqbx(4, 4, buf, "/nonexistent/picture.qbx"); }, decompression, "qbx");
    expect_fatal([] { qbxerror(2); }, header + " * Vesa mode not found\n", "code 2");
    // Codes without a message of their own still print the header and exit with status 1.
    expect_fatal([] { qbxerror(3); }, header, "code 3");
    expect_fatal([] { qbxerror(4); }, header, "code 4");
    expect_fatal([] { qbxerror(9); }, header, "code 9");
}

TEST(QbxLoaders, ReadPictures) {
    bytes image = picture(128, 128, 1);
    std::string qbx = temp_file("good.qbx", qbx_pack(image.data(), image.size()));
    bytes buf(image.size());
    loadqbx(128, 128, buf.data(), qbx.c_str());
    EXPECT_EQ(buf, image);

    // A longer raw file is read up to the picture's size.
    std::string raw = temp_file("long.raw", bytes(20, 7));
    // The fill differs from the file's bytes, so any byte loadraw left unread would show.
    bytes r(16, 0xAB);
    loadraw(4, 4, r.data(), raw.c_str());
    EXPECT_EQ(r, bytes(16, 7));
    std::remove(qbx.c_str());
    std::remove(raw.c_str());
}

// Anything but a whole picture in a regular file is bad data: the block on stdout,
// the file and the cause on stderr, and never a blocked open or an endless read.
TEST(QbxLoaders, NonPicturesAreFatalWithTheFileAndTheCause) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dir = test_path("dir");
    std::filesystem::create_directories(dir);
    // Opening a fifo for reading normally waits for a writer, and none exists here, so a loader
    // that simply opened it would hang the test.
    const std::string fifo = test_path("fifo");
    // mkfifo fails on an existing name, and the child repeats this setup after the parent has
    // already made the fifo.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    bytes image = picture(8, 8, 3);
    bytes half_image(image.begin(), image.begin() + 32);
    // A well-formed stream with its end code, so decoding succeeds and the size check alone has to
    // reject it.
    const std::string short_qbx = temp_file("short.qbx", qbx_pack(half_image.data(), half_image.size()));
    const std::string short_raw = temp_file("short.raw", bytes(10, 7));
    const std::string empty_raw = temp_file("empty.raw", bytes{});
    // packed chooses the loader; cause is matched as a pattern after the program's prefix and
    // starts with the file's own name, or its full path for the device.
    struct row {
        bool packed;
        std::string path, cause;
    } rows[] = {
        {false, short_raw, "short.raw: holds 10 bytes, the 8x8 picture needs 64"},
        {false, empty_raw, "empty.raw: holds 0 bytes, the 8x8 picture needs 64"},
        {false, dir, "dir: is a directory"},
        {false, fifo, "fifo: is not a regular file"},
        {false, "/dev/zero", "/dev/zero: is not a regular file"},
        {true, dir, "dir: is a directory"},
        {true, fifo, "fifo: is not a regular file"},
        {true, short_qbx, "short.qbx: unpacks to 32 bytes, the 8x8 picture needs 64"},
    };
    for (const row& c : rows) {
        // The pattern's .* skips the directory in front of the file name, which changes with the
        // run.
        expect_fatal([&] {
            unsigned char buf[64];
            if (c.packed) loadqbx(8, 8, buf, c.path.c_str());
            else loadraw(8, 8, buf, c.path.c_str());
        }, decompression, c.path, "quillon: .*" + c.cause);
    }
    std::remove(fifo.c_str());
}

}  // namespace

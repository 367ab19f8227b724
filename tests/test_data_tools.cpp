// The data tools end to end: the generator is deterministic, and qdata's conversions
// round-trip and fail cleanly on bad input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The paths below are built from this one when the program starts, in order of definition, so it
// has to stay above them.
const std::string bin = QUILLON_BINARY_DIR;
const std::string datagen = bin + "/tools/datagen/datagen";
const std::string qdata = bin + "/tools/qdata/qdata";
const std::string data_dir = QUILLON_DATA_DIR;

// A file that can't be opened gives an empty vector, not an error.
std::vector<unsigned char> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The temporary stream is flushed and closed at the end of the statement,
// so a command run next sees all the bytes.
void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::vector<unsigned char> slurp_string(const std::string& s) { return {s.begin(), s.end()}; }

// A status of -1 means there is no exit code: the pipe could not be opened, or the shell did not
// end normally.
struct result {
    int status;
    std::string output;
};

// Runs the command through the shell and collects its output. The added redirection sends errors
// into the same pipe; in a list joined by semicolons it applies to the last command only.
result run(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr) return {-1, ""};
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Waits for the child, so the pipe is read to its end first; closing it early could kill a
    // tool that is still writing.
    const int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

class DataTools : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests apart when several run at the same time.
        dir = fs::temp_directory_path() / ("quillon_data_tools_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(DataTools, GeneratorWritesTheSameBytesOnEveryRun) {
    ASSERT_EQ(run(datagen + " " + at("a")).status, 0);
    ASSERT_EQ(run(datagen + " " + at("b")).status, 0);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir / "a")) {
        ++files;
        EXPECT_EQ(slurp(e.path()), slurp(dir / "b" / e.path().filename())) << e.path().filename();
        // And the same bytes as the build's own data set.
        EXPECT_EQ(slurp(e.path()), slurp(fs::path(data_dir) / e.path().filename())) << e.path().filename();
    }
    // The loop would pass on an empty directory, so the count makes sure there was something to
    // compare. A generator that gains or loses a file needs this number changed.
    EXPECT_EQ(files, 27);
}

TEST_F(DataTools, RawToPngAndBackIsExact) {
    struct cas {
        const char* file;
        const char* layout;
        int w, h;
    };
    for (const cas& c : {cas{"sfondo.raw", "planar", 320, 200}, cas{"pelkor.raw", "sprite", 237, 48}, cas{"grid.raw", "plane", 256, 256},
                         cas{"font.raw", "plane", 2048, 16}}) {
        // The same two scratch names serve each picture in turn, so both statuses are asserted:
        // after a failed conversion the comparison would read the previous picture's file.
        const std::string src = data_dir + "/" + c.file, png = at("x.png"), back = at("x.raw");
        const std::string size = std::to_string(c.w) + " " + std::to_string(c.h);
        ASSERT_EQ(run(qdata + " to-png " + c.layout + " " + size + " " + src + " " + png).status, 0) << c.file;
        ASSERT_EQ(run(qdata + " from-png " + c.layout + " " + size + " " + png + " " + back).status, 0) << c.file;
        EXPECT_EQ(slurp(back), slurp(src)) << c.file;
    }
}

TEST_F(DataTools, PackThenUnpackGivesTheOriginal) {
    const std::string src = data_dir + "/grid.raw";
    ASSERT_EQ(run(qdata + " pack " + src + " " + at("g.qbx")).status, 0);
    // Shows that packing really shrinks this picture and doesn't just store it.
    EXPECT_LT(fs::file_size(at("g.qbx")), fs::file_size(src));
    ASSERT_EQ(run(qdata + " unpack " + at("g.qbx") + " " + at("g.raw") + " 256 256").status, 0);
    EXPECT_EQ(slurp(at("g.raw")), slurp(src));
    // The generated packed pictures unpack to their sizes.
    EXPECT_EQ(run(qdata + " unpack " + data_dir + "/tunnel.qbx " + at("t.raw") + " 256 256").status, 0);
    // 256 x 256 at one byte a pixel is 65536.
    EXPECT_EQ(fs::file_size(at("t.raw")), 65536u);
}

// A write that fails part way (the file size limit stands in for a full disk) leaves
// the file that was there as it was, and nothing beside it, whichever tool writes.
TEST_F(DataTools, FailedWritesLeaveTheOldFileWhole) {
    const std::string qbxpack = bin + "/tools/qbxpack/qbxpack";
    const std::string musicgen = bin + "/tools/musicgen/musicgen";
    const std::string tunnel = data_dir + "/tunnel.qbx";
    const struct {
        const char* tool;
        std::string command;   // writes out.bin
    } cases[] = {
        {"qdata", qdata + " unpack " + tunnel + " " + at("out.bin") + " 256 256"},
        {"qdata png", qdata + " to-png planar 128 128 " + data_dir + "/plasti.raw " + at("out.bin")},
        {"qbxpack", qbxpack + " unpack " + tunnel + " " + at("out.bin") + " 65536"},
        {"datagen", datagen + " --leaf-mask " + at("out.bin")},
        {"musicgen", musicgen + " " + at("out.bin") + " " + at("cues.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // Written anew for each case, so that one tool's result can't affect the check of the
        // next.
        spit(dir / "out.bin", "the old file");
        // The limit lets a file grow to a few kilobytes at most, far below the 65536 bytes that
        // tunnel.qbx unpacks to. Ignoring XFSZ is inherited by the tool: its write then returns an
        // error it can handle, where the signal would otherwise kill it on the spot.
        const result r = run("ulimit -f 4; trap '' XFSZ; " + c.command);
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_EQ(slurp(dir / "out.bin"), slurp_string("the old file"));
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            // The musicgen case names cues.txt as its second output, so that file may be there.
            // Anything else, such as a half-written temporary file, fails the test.
            EXPECT_TRUE(name == "out.bin" || name == "cues.txt") << name << " left behind";
        }
    }
}

TEST_F(DataTools, ObjManifestBuildsAnArchiveThatListsAndLoads) {
    spit(dir / "cube.obj",
         "# a unit cube with texture coordinates\n"
         "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
         "f 1/1 2/2 3/3 4/4\nf 5/1 8/4 7/3 6/2\nf 1/1 5/2 6/3 2/4\nf 2/1 6/2 7/3 3/4\nf 3/1 7/2 8/3 4/4\nf 5/1 1/2 4/3 8/4\n");
    // The manifest names skin.png as the texture, so the picture has to exist before the build.
    ASSERT_EQ(run(qdata + " to-png planar 128 128 " + data_dir + "/plasti.raw " + at("skin.png")).status, 0);
    // The command doesn't change directory, so cube.obj and skin.png have to be found from the
    // manifest's own place.
    spit(dir / "CUBE.TXT",
         "mesh CUBE cube.obj scale 200\n"
         "texture CUBE.TEX skin.png\n"
         "keyrot SPIN.RCR 10\n key 0 0 0 0\n key 5 0 90 0\n");
    spit(dir / "CUBE.OS", "OBJECT CUBE\nCUBE.RPT\nCUBE.RTR\nCUBE.RVX\nCUBE.RTX\nCUBE.TEX\n*TEXTURE\nEND\n");
    ASSERT_EQ(run(qdata + " build " + at("CUBE.TXT") + " " + at("CUBE.DAT")).status, 0);
    const result list = run(qdata + " list " + at("CUBE.DAT"));
    ASSERT_EQ(list.status, 0) << list.output;
    // The counts follow from the cube: 8 v lines give 8 points, 4 vt lines give 4 texture
    // coordinates, and 6 four-sided faces split into two triangles each give 12.
    EXPECT_NE(list.output.find("CUBE.RPT     RPT count 8"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("CUBE.RTR     RTR count 12"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("CUBE.RVX     RVX count 4"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("CUBE.TEX     TEX image 128x128"), std::string::npos) << list.output;
    // The manifest reserves 10 slots for SPIN.RCR but gives only two key lines.
    EXPECT_NE(list.output.find("SPIN.RCR     RCR keys 2 of 10 slots"), std::string::npos) << list.output;
    const result check = run(qdata + " check " + at("CUBE.OS") + " " + at("CUBE.DAT"));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("vertices    8  triangles   12"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("draws as: texture"), std::string::npos) << check.output;
}

TEST_F(DataTools, CheckReportsTheEnginesMessageForAMissingRecord) {
    // BARCA.RPT comes first and is found in the copied archive, so the check has to get past it
    // and stop at NOPE.RTR.
    spit(dir / "BAD.OS", "OBJECT BOAT\nBARCA.RPT\nNOPE.RTR\nEND\n");
    fs::copy_file(data_dir + "/BARCA.DAT", dir / "BAD.DAT");
    const result r = run(qdata + " check " + at("BAD.OS") + " " + at("BAD.DAT"));
    EXPECT_EQ(r.status, 1);
    // On one line, as qdata's own messages are, although the engine's keeps the script
    // line's line feed.
    EXPECT_NE(r.output.find("qdata: BAD.OS : FileName NOPE.RTR not in BAD.DAT\n"), std::string::npos) << r.output;
}

TEST_F(DataTools, BadInputIsAClearErrorNotACrash) {
    spit(dir / "junk.qbx", std::string("\xff\xff\xff\xff\xff", 5));
    // The length is given because the data holds zero bytes; without it the string would end after
    // BARCA.RPT. The file stops right after the header, so none of the 16 announced elements
    // follow.
    spit(dir / "cut.DAT", std::string("BARCA.RPT\0\0\0\0\0\0\0\x10\0\0\0\1\0\0\0", 24));
    // Only one vertex is defined, so index 1 is good and index 2 is the first bad one, on the
    // file's second line.
    spit(dir / "bad.obj", "v 0 0 0\nf 1 2 3\n");
    spit(dir / "BAD.TXT", "mesh BAD bad.obj\n");
    // A valid 16x16 picture, read back below as 32x32 so that only the size is wrong.
    ASSERT_EQ(run(qdata + " to-png plane 16 16 " + data_dir + "/luceuni.raw " + at("l.png")).status, 0);
    const struct {
        std::string cmd, message;
    } cases[] = {
        {"unpack " + at("junk.qbx") + " " + at("o") + " 16 16", "not a valid packed picture"},
        {"list " + at("cut.DAT"), "record BARCA.RPT at byte 0: 16 elements announced but the file ends first"},
        {"build " + at("BAD.TXT") + " " + at("o.DAT"), "bad.obj:2: vertex index 2 refers to a vertex not defined before it"},
        {"from-png plane 32 32 " + at("l.png") + " " + at("o"), "is 16x16, expected 32x32"},
        {"to-png planar 320 200 " + data_dir + "/image1.raw " + at("o.png"), "a 320x200 planar picture needs 192000"},
        {"to-png plane 16 16 " + at("missing.raw") + " " + at("o.png"), "cannot open"},
    };
    // The planar case expects three bytes a pixel: 320 x 200 x 3 = 192000.
    for (const auto& c : cases) {
        const result r = run(qdata + " " + c.cmd);
        EXPECT_EQ(r.status, 1) << c.cmd;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.cmd << "\n" << r.output;
    }
    // An unknown command gives status 2, apart from the 1 of a known command that fails.
    EXPECT_EQ(run(qdata + " frobnicate").status, 2);
}

}  // namespace

// The OBJ importer of `qdata build` on files nobody here wrote (Debian's assimp test
// models, where installed), on small files for what that corpus lacks, and `qdata
// check` on what such meshes lack for the shipped scripts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

const std::string qdata = std::string(QUILLON_BINARY_DIR) + "/tools/qdata/qdata";
// Installed by a separate package, so the test that reads it skips itself when the directory is
// absent.
const fs::path corpus = "/usr/share/assimp/models";

struct result {
    // The exit code, or -1 if the program could not be started or was ended by a signal, so a
    // crash matches neither of the expected values 0 and 1.
    int status;
    std::string output;   // standard output and error together
};

// args reaches the shell as it stands, so callers quote each path themselves, usually through
// at(). The pipe is read to its end before pclose waits for the exit, because a program with a
// full pipe would block and never finish.
result run(const std::string& args) {
    std::string out;
    FILE* p = popen((shell_quote(qdata) + " " + args + " 2>&1").c_str(), "r");
    if (p == nullptr) return {-1, ""};
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// Both lists hold triples: x, y, z for a vertex, and three zero-based vertex indices for a
// triangle.
struct mesh {
    std::vector<std::array<int, 3>> vertices, triangles;
};

// The vertex and triangle records of an archive holding one mesh without texture
// coordinates: each a 16-byte header, a count and that many triples.
mesh read_mesh(const fs::path& archive) {
    const std::string bytes = slurp(archive);
    mesh m;
    std::size_t at = 0;
    // Puts a little-endian number together byte by byte, whatever the host's byte order, and keeps
    // the sign for negative coordinates. Reading past the end throws from bytes.at, so a short
    // archive fails the test instead of giving stray numbers.
    auto i32 = [&]() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at++))) << (8 * k);
        return static_cast<int32_t>(v);
    };
    // The order of this list is the order of the records in the archive: vertices first, then
    // triangles.
    for (auto* list : {&m.vertices, &m.triangles}) {
        at += 16;
        // Braces evaluate their items from left to right, so the three reads come in file order;
        // as plain function arguments their order would be open.
        for (int n = i32(); n > 0; --n) list->push_back({i32(), i32(), i32()});
    }
    return m;
}

// Gives each test a directory of its own and the steps they share: spit writes an input, build
// runs qdata on a manifest, and read_mesh or a check run then looks at the archive left in dir.
class QdataObj : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("quillon_qdata_obj_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Runs after a failed ASSERT too, so nothing is left behind in the temporary directory.
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode and the string's own length keep lone CRs and NUL bytes as given, which the
    // small-file cases depend on. The file is closed when the statement ends, before qdata reads
    // it.
    void spit(const std::string& name, const std::string& s) const { std::ofstream(dir / name, std::ios::binary) << s; }
    std::string at(const std::string& name) const { return shell_quote((dir / name).string()); }
    // The manifest may hold several lines. Bare names in it, such as o.obj, have to be found
    // beside the manifest, since run does not change the working directory. Builds in one test
    // reuse the archive name, so check the status before reading the mesh.
    result build(const std::string& manifest_line, const std::string& archive = "M.DAT") {
        spit("M.TXT", manifest_line + "\n");
        return run("build " + at("M.TXT") + " " + at(archive));
    }
    fs::path dir;
};

TEST_F(QdataObj, TheAssimpCorpusBuildsOrSaysWhyNot) {
    if (!fs::is_directory(corpus / "OBJ")) GTEST_SKIP() << "assimp-testmodels is not installed";
    ASSERT_EQ(run("to-png planar 128 128 " + shell_quote(std::string(QUILLON_DATA_DIR) + "/plasti.raw") + " " + at("env.png")).status, 0);
    // The script asks for the records a mesh without texture coordinates can supply, plus the
    // environment map built from env.png, so one script serves each model that builds.
    spit("M.OS", "OBJECT M\nM.RPT\nM.RTR\nM.ENV\n*ENVMAP\nEND\n");
    // says is searched for anywhere in the output. Where it ends in a line break it also proves
    // that nothing follows on that line: box.obj must report no ignored or removed items.
    const struct {
        const char* file;
        bool builds;
        const char* says;
    } cases[] = {
        {"OBJ/box.obj", true, "box.obj: 12 triangles, 8 vertices, radius 2400\n"},
        {"OBJ/box_UTF16BE.obj", true, "box_UTF16BE.obj: 12 triangles, 8 vertices"},
        {"OBJ/box_longline.obj", false, "box_longline.obj:24: the face is not a simple polygon: it runs from corner 1 to corner 2 twice"},
        {"OBJ/box_mat_with_spaces.obj", true, "box_mat_with_spaces.obj: 12 triangles"},
        {"OBJ/box_without_lineending.obj", true, "box_without_lineending.obj: 12 triangles"},
        {"OBJ/concave_polygon.obj", true, "concave_polygon.obj: 64 triangles, 64 vertices, radius 2400; ignored: 1 normal"},
        {"OBJ/cube_mtllib_after_g.obj", true, "cube_mtllib_after_g.obj: 12 triangles, 8 vertices, radius 2400; ignored: 6 normals"},
        {"OBJ/cube_usemtl.obj", true, "3 materials (a mesh takes one texture)"},
        {"OBJ/cube_with_vertexcolors.obj", true, "12 triangles, 8 vertices, radius 2400; ignored: 8 vertex colours"},
        {"OBJ/cube_with_vertexcolors_uni.obj", true, "ignored: 8 vertex colours"},
        {"OBJ/empty_mat.obj", true, "empty_mat.obj: 256 triangles, 130 vertices"},
        {"OBJ/multiple_spaces.obj", true, "multiple_spaces.obj: 1 triangle, 4 vertices"},
        {"OBJ/number_formats.obj", false, "number_formats.obj: no faces with any area"},
        {"OBJ/point_cloud.obj", false, "point_cloud.obj: no faces\n"},
        {"OBJ/regr01.obj", false, "regr01.obj: 2108 vertices, an object holds at most 1900"},
        {"OBJ/regr_3429812.obj", true, "2 triangles, 4 vertices, radius 2399; ignored: 3 groups (merged into one mesh); removed: 2 duplicate triangles\n"},
        {"OBJ/space_in_material_name.obj", true, "space_in_material_name.obj: 64 triangles"},
        {"OBJ/spider.obj", true, "spider.obj: 1312 triangles, 762 vertices, radius 2400, texture coordinates; ignored: 747 normals"},
        {"OBJ/testline.obj", false, "testline.obj: no faces (only 6 line elements, which the engine does not draw)"},
        {"OBJ/testmixed.obj", true, "12 triangles, 8 vertices, radius 2400; ignored: 6 line elements, 6 point elements\n"},
        {"OBJ/testpoints.obj", false, "no faces (only 6 point elements, which the engine does not draw)"},
        {"OBJ/WusonOBJ.obj", false, "WusonOBJ.obj: 2117 vertices, an object holds at most 1900"},
        {"invalid/empty.obj", false, "empty.obj: no vertices"},
        {"invalid/malformed.obj", false, "malformed.obj:23: vertex index 12 refers to a vertex not defined before it (8 so far)"},
        {"invalid/malformed2.obj", true, "malformed2.obj:23: a face without corners, skipped"},
    };
    for (const auto& c : cases) {
        const result r = build("mesh M " + (corpus / c.file).string() + " fit 2400\nenvmap M.ENV env.png");
        // Comparing with exactly 0 or 1 tells a refused model from a crashed program, which gives
        // another status.
        EXPECT_EQ(r.status, c.builds ? 0 : 1) << c.file << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.file << "\n" << r.output;
        if (c.builds) {
            const result check = run("check " + at("M.OS") + " " + at("M.DAT"));
            EXPECT_EQ(check.status, 0) << c.file << "\n" << check.output;
        }
    }
    // The ring's triangles lie in its plane x = const: all turn the same way and their
    // areas add up to the ring's own, where the old fan covered it seven times over.
    ASSERT_EQ(build("mesh M " + (corpus / "OBJ/concave_polygon.obj").string() + " fit 100000").status, 0);
    // Rebuilt at 100000 instead of 2400, so that rounding to whole units moves the corners far
    // less in proportion to the ring.
    const mesh m = read_mesh(dir / "M.DAT");
    ASSERT_EQ(m.triangles.size(), 64u);
    // Twice the signed area of a triangle seen along x, positive for one turning direction.
    // Coordinates reach 100000, so a product can go far beyond 32 bits and is taken in 64.
    auto yz_area2 = [&](int a, int b, int c) {
        const auto &p = m.vertices[a], &q = m.vertices[b], &s = m.vertices[c];
        return int64_t{q[1] - p[1]} * (s[2] - p[2]) - int64_t{q[2] - p[2]} * (s[1] - p[1]);
    };
    int64_t sum = 0;
    for (const auto& t : m.triangles) {
        EXPECT_GT(yz_area2(t[0], t[1], t[2]), 0);
        sum += yz_area2(t[0], t[1], t[2]);
    }
    const std::string obj = slurp(corpus / "OBJ/concave_polygon.obj");
    std::vector<int> ring;
    // Takes everything behind the first "f " as corners, across line ends, so that face has to be
    // the last record in the file; other text would make stoi throw.
    std::istringstream face(obj.substr(obj.find("\nf ") + 3));
    // stoi stops at a slash, so a corner such as "12/3/1" gives 12, stored as the zero-based index
    // 11. This relies on the archive keeping the vertices in the file's order.
    for (std::string c; face >> c;) ring.push_back(std::stoi(c) - 1);
    int64_t ring_area2 = 0;
    // A fan with signed areas gives the right total for a concave ring too: parts outside the
    // outline are counted once with each sign and cancel. Both sums use the same rounded integer
    // corners, so they must agree exactly.
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) ring_area2 += yz_area2(ring[0], ring[i], ring[i + 1]);
    EXPECT_EQ(sum, ring_area2);
}

TEST_F(QdataObj, SmallFilesForWhatTheCorpusLacks) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const struct {
        const char* what;
        std::string obj;
        bool builds;
        const char* says;
    } cases[] = {
        {"lone CR line ends", "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r", true, "o.obj: 1 triangle, 3 vertices"},
        {"UTF-8 mark before the first vertex", "\xEF\xBB\xBF" + tri + "f 1 2 3\n", true, "o.obj: 1 triangle, 3 vertices"},
        {"UTF-16 without its mark", std::string("v\0 \0", 4), false, "o.obj: not a text file (it holds NUL bytes"},
        {"comment after a face, a lone u", tri + "vt 0.5\nf 1/1 2/1 3/1 # the only face\n", true, "1 triangle, 3 vertices, radius 100, texture coordinates\n"},
        {"faces with and without vt", tri + "v 1 1 0\nvt 0 0\nf 1/1 2/1 3/1\nf 2 4 3\n", true, "o.obj: some faces have texture coordinates and some do not"},
        {"texture coordinate out of range", tri + "vt 2000 0\n", false, "o.obj:4: texture coordinate 2000 is beyond the 1000 texture repeats"},
        {"not a number", "v nan 0 0\n", false, "o.obj:1: x coordinate \"nan\" is not a finite number"},
        {"a vertex short of z", "v 1 2\n", false, "o.obj:1: a vertex needs three coordinates, x y z; found 2"},
        {"a bow tie", "v 0 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3 4\n", false, "o.obj:5: the face is not a simple polygon: its edges from corner 2 and from corner 4 cross"},
        {"a folded quad", "v 0 0 0\nv 1 0 0\nv 1 1 1\nv 0 1 0\nf 1 2 3 4\n", false, "o.obj:5: the face is not flat: corner 1 stands"},
        {"the same triangle twice, and reversed", tri + "f 1 2 3\nf 2 3 1\nf 3 2 1\n", true, "2 triangles, 3 vertices, radius 100; removed: 1 duplicate triangle\n"},
    };
    for (const auto& c : cases) {
        spit("o.obj", c.obj);
        // At scale 100 the unit triangle gets a radius of 100, the number in the expected texts.
        const result r = build("mesh M o.obj scale 100");
        EXPECT_EQ(r.status, c.builds ? 0 : 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
    }
    // Too small to survive rounding to whole units: said, with the counts.
    spit("o.obj", tri + "v 0.4 0.4 0\nf 1 2 4\nf 1 4 3\n");
    // No scale is given, so (0.4, 0.4) rounds to (0, 0) and merges with the first vertex. Both
    // triangles use these two and lose their area, yet the build still succeeds with a warning.
    const result tiny = build("mesh M o.obj");
    EXPECT_EQ(tiny.status, 0);
    EXPECT_NE(tiny.output.find("qdata: warning: "), std::string::npos) << tiny.output;
    EXPECT_NE(tiny.output.find("o.obj: rounding to whole units merges 1 vertex into others and flattens 2 of 2 triangles"), std::string::npos)
        << tiny.output;
    // Larger than the boat scene's camera can draw, and than any camera can.
    spit("o.obj", tri + "f 1 2 3\n");
    // Mesh and archive carry the boat's name here, which brings in its scene's limit of 9100; the
    // same triangle built as M is measured against the general 13100.
    const result huge = build("mesh BARCA o.obj fit 20000", "BARCA.DAT");
    EXPECT_EQ(huge.status, 0);
    EXPECT_NE(huge.output.find("radius 20000, larger than the boat scene's camera can draw (at most 9100; the shipped model's is about 2460)"),
              std::string::npos)
        << huge.output;
    const result beyond_any = build("mesh M o.obj fit 20000");
    EXPECT_NE(beyond_any.output.find("radius 20000, larger than any camera can draw (at most 13100)"), std::string::npos) << beyond_any.output;
}

TEST_F(QdataObj, AConcaveFaceIsCutExactlyAlongItsOutline) {
    // An L of three unit squares, listed from a corner whose fan would cover the notch.
    spit("l.obj", "v 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nv 0 0 0\nf 1 2 3 4 5 6\n");
    const result r = build("mesh M l.obj scale 100");
    ASSERT_EQ(r.status, 0) << r.output;
    const mesh m = read_mesh(dir / "M.DAT");
    // Six corners cut without extra points give 6 - 2 = 4 triangles.
    ASSERT_EQ(m.triangles.size(), 4u);
    // Every sample point inside the L lies in exactly one triangle, every other in none
    // (the samples miss every line between two corners the cut may use).
    for (int y = 4; y < 200; y += 10) {
        for (int x = 3; x < 200; x += 10) {
            int covered = 0;
            for (const auto& t : m.triangles) {
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    const auto &a = m.vertices[t[k]], &b = m.vertices[t[(k + 1) % 3]];
                    // Positive for a point to the left of the edge from a to b. A triangle that
                    // turns the wrong way therefore covers no sample, so the test checks the
                    // winding as well as the outline.
                    inside = inside && (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]) > 0;
                }
                covered += inside;
            }
            // At scale 100 the L fills 0 to 200 in both directions except the notch where x and y
            // are both above 100.
            EXPECT_EQ(covered, x < 100 || y < 100 ? 1 : 0) << "at " << x << "," << y;
        }
    }
    // A convex face still gives the fan from its first corner.
    spit("q.obj", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 2 2 0\nv 0 2 0\nf 1 2 3 4 5\n");
    ASSERT_EQ(build("mesh M q.obj scale 100").status, 0);
    // Compared with order and first corner included, so a different but equally valid cut of the
    // pentagon fails.
    const std::vector<std::array<int, 3>> fan = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
    EXPECT_EQ(read_mesh(dir / "M.DAT").triangles, fan);
}

TEST_F(QdataObj, CheckSaysWhyAMeshWithoutUvsMissesTheBoatsRecords) {
    spit("box.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_EQ(build("mesh BARCA box.obj fit 2400", "BARCA.DAT").status, 0);
    // The shipped script is copied next to the archive, which the test built from a plain
    // triangle, so the failure comes from the mesh and not from the script.
    fs::copy_file(fs::path(QUILLON_DATA_DIR) / "BARCA.OS", dir / "BARCA.OS");
    const result r = run("check " + at("BARCA.OS") + " " + at("BARCA.DAT"));
    EXPECT_EQ(r.status, 1);
    // One string across both lines, so the hint has to follow directly after the error it
    // explains.
    EXPECT_NE(r.output.find("qdata: BARCA.OS : FileName BARCA.RVX not in BARCA.DAT\n"
                            "qdata: hint: BARCA.RVX is missing because the mesh's OBJ had no texture coordinates (vt)"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("*ENVMAP and an ENV record"), std::string::npos) << r.output;
}

}  // namespace

// Resource archive reader: record names and tags, payloads, and malformed archives
// rejected with the fatal report instead of being read out of bounds.
#include <gtest/gtest.h>

#include "engine3d/archive.h"
#include "engine3d/engine_setup.h"
#include "engine_fixtures.h"

namespace {

// Builds archives in memory, writes them to T.DAT and checks what carica_risorse makes of them.
// The load helper covers the good path: it writes the bytes, creates a universe, fills it and
// hands ownership to the caller. Its file name is relative, so the tests create a scratch_dir
// before they call it. Well-formed records must land in the table of their tag, while the
// malformed ones are run one by one against the exact fatal message.
std::unique_ptr<TUNIVERSE> load(const archive_bytes& a) {
    a.write("T.DAT");
    auto u = new_universe();
    carica_risorse(u.get());
    return u;
}

}  // namespace

// ABCDEFG.RPTX has its dot at index 7, the last one looked at, and keeps three characters after
// it. ABCDEFGH.RPT has it at index 8, so its tag is empty. Lower case comes back as upper case,
// and a newline is no part of the tag.
TEST(EngineArchive, TagIsAfterTheLastDotOfTheFirstEightCharacters) {
    struct { const char* name; const char* tag; } rows[] = {
        {"BARCA.RPT", "RPT"}, {"barca.rpt", "RPT"}, {"A.B.RPT", "RPT"}, {"A.RPT.X", "X"},
        {"ABCDEFGH.RPT", ""}, {"NODOT", ""},        {"ABCDEFG.RPTX", "RPT"}, {"LOGO.RVX\n", "RVX"},
        {"X.", ""},
    };
    for (auto& r : rows) {
        // Room for three characters and the NUL. The filler makes an empty tag count only if the
        // function really writes the terminator.
        char ext[4] = "???";
        get_file_ext(r.name, ext);
        EXPECT_STREQ(ext, r.tag) << r.name;
    }
}

TEST(EngineArchive, RecordsLandInTheirTablesInFileOrder) {
    scratch_dir d;
    archive_bytes a;
    a.vertices("barca.rpt", {{1, 2, 3}, {-4, 5, -6}})
        .triples("BARCA.RTR", {{0, 1, 0}})
        .uvs("BARCA.RVX", {{0, 65536}})
        .triples("BARCA.RTX", {{0, 0, 0}})
        .vertices("A.B.RPT", {{7, 8, 9}})
        .vertices("BARCA.RPT", {});   // same name again: both kept
    auto u = load(a);
    // Indices count within one tag: the second RPT record is entry 1 although three records of
    // other tags lie between it and the first.
    ASSERT_EQ(u->num_risvertex3d, 3);
    EXPECT_STREQ(u->risvertex3d[0].nomefile, "BARCA.RPT");
    EXPECT_EQ(u->risvertex3d[0].num_vertex, 2);
    EXPECT_EQ(u->risvertex3d[0].vertex3d[1].x, -4);
    EXPECT_EQ(u->risvertex3d[0].vertex3d[1].z, -6);
    EXPECT_STREQ(u->risvertex3d[1].nomefile, "A.B.RPT");
    EXPECT_EQ(u->risvertex3d[1].vertex3d[0].y, 8);
    EXPECT_STREQ(u->risvertex3d[2].nomefile, "BARCA.RPT");
    EXPECT_EQ(u->risvertex3d[2].num_vertex, 0);
    ASSERT_EQ(u->num_ristria, 1);
    EXPECT_EQ(u->ristria[0].tria[0].v2, 1);
    ASSERT_EQ(u->num_risvxvertex, 1);
    EXPECT_EQ(u->risvxvertex[0].vxvertex[0].v, 65536);
    EXPECT_EQ(u->num_ristxvertex, 1);
}

TEST(EngineArchive, KeyTrackSlotsWithoutKeysAreMarked) {
    scratch_dir d;
    archive_bytes a;
    a.name("CAM.RCP").u16(2).u16(10);   // def_key first, then total_key
    // Each key is its slot followed by three values, so these two lines fill slots 0 and 5 of a
    // track of ten.
    a.i32(0).i32(10).i32(20).i32(30);
    a.i32(5).i32(-1).i32(-2).i32(-3);
    a.name("CAM.RCR").u16(1).u16(3).i32(2).i32(90).i32(180).i32(359);
    auto u = load(a);
    ASSERT_EQ(u->num_riskeypos, 1);
    const TRISKEYPOS& k = u->riskeypos[0];
    EXPECT_EQ(k.total_key, 10);
    EXPECT_EQ(k.def_key, 2);
    // A filled slot holds its own index in num_key and an empty one holds -1, so slot 0 with a key
    // differs from slot 0 without one.
    for (int i = 0; i < 10; i++) EXPECT_EQ(k.keypos[i].num_key, (i == 0 || i == 5) ? i : -1) << i;
    EXPECT_EQ(k.keypos[5].x0, -1);
    EXPECT_EQ(k.keypos[0].z0, 30);
    ASSERT_EQ(u->num_riskeyrot, 1);
    EXPECT_EQ(u->riskeyrot[0].keyrot[2].ry0, 180);
    EXPECT_EQ(u->riskeyrot[0].keyrot[0].num_key, -1);
}

TEST(EngineArchive, TextureTexelsGetFourBytes) {
    scratch_dir d;
    archive_bytes a;
    a.image("SKY.TEX", 256, 128, [](int x, int y) { return std::array<int, 3>{x, y, 7}; });
    a.image("SKY.ENV", 2, 2, [](int x, int y) { return std::array<int, 3>{x + 2 * y, 1, 2}; });
    auto u = load(a);
    ASSERT_EQ(u->num_ristexture, 1);
    const TRISTEXTURE& t = u->ristexture[0];
    EXPECT_EQ(t.texwidth, 256);
    EXPECT_EQ(t.texheight, 128);
    EXPECT_EQ(t.texwidthbits, 8);
    EXPECT_EQ(t.texheightbits, 7);
    // Rows are stored one after another at four bytes a texel: (127 * 256 + 200) * 4 = 130848, the
    // texel at x 200 in the last row.
    const unsigned char* p = t.texture + (127 * 256 + 200) * 4;
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 127);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(p[3], 0);   // the unused byte is defined
    ASSERT_EQ(u->num_risenvmap, 1);
    EXPECT_EQ(u->risenvmap[0].envwidthbits, 1);
    // Texel 3 of the 2x2 image is x 1, y 1, whose first colour is 1 + 2 * 1 = 3.
    EXPECT_EQ(u->risenvmap[0].envmap[3 * 4], 3);
}

TEST(EngineArchive, EmptyOrMissingArchiveLeavesEmptyTables) {
    scratch_dir d;
    // This name is never written to the scratch directory, so the reader meets a missing file here
    // and a file of no bytes below. Neither is fatal.
    auto missing = new_universe("NONE.DAT");
    carica_risorse(missing.get());
    EXPECT_EQ(missing->num_risvertex3d, 0);
    auto u = load(archive_bytes{});
    EXPECT_EQ(u->num_risvertex3d + u->num_ristria + u->num_ristexture + u->num_riskeypos, 0);
}

TEST(EngineArchive, CutInsideARecordHeaderEndsQuietly) {
    scratch_dir d;
    archive_bytes a;
    a.vertices("A.RPT", {{1, 2, 3}});
    // Three bytes are too few for a name, so reading stops and the record before them is kept. A
    // cut after the header is fatal instead, as the next test shows.
    a.b.insert(a.b.end(), {'B', '.', 'R'});
    auto u = load(a);
    EXPECT_EQ(u->num_risvertex3d, 1);
}

TEST(EngineArchiveDeathTest, MalformedArchivesAreFatal) {
    scratch_dir d;
    struct bad { const char* what; archive_bytes a; std::string message; };
    std::vector<bad> cases;
    auto add = [&](const char* what, archive_bytes a, const std::string& msg) { cases.push_back({what, a, msg}); };
    {
        archive_bytes a;
        // A count of 3 promises 36 bytes at 12 a vertex, but only 12 follow.
        a.name("A.RPT").i32(3).i32(1).i32(2).i32(3);
        add("count beyond the file", a, "T.DAT : Record A.RPT is cut short");
    }
    {
        archive_bytes a;
        // This count times 12 does not fit in 32 bits, so a size check that wrapped could let it
        // through. The expected message also shows that a short record is reported before the
        // triangle limit.
        a.name("A.RTR").i32(0x7FFFFFFF);
        add("huge count", a, "T.DAT : Record A.RTR is cut short");
    }
    {
        archive_bytes a;
        // A track of 4 has slots 0 to 3, so slot 4 is the first one outside.
        a.name("A.RCP").u16(1).u16(4).i32(4).i32(0).i32(0).i32(0);
        add("key slot past the track", a, "T.DAT : Record A.RCP has a key slot outside its track");
    }
    {
        archive_bytes a;
        // In the loaded table -1 marks a slot without a key, but as a slot number in the file it
        // is refused.
        a.name("A.RCP").u16(1).u16(4).i32(-1).i32(0).i32(0).i32(0);
        add("negative key slot", a, "T.DAT : Record A.RCP has a key slot outside its track");
    }
    {
        archive_bytes a;
        a.name("A.RCR").u16(1).u16(4).i32(0).i32(360).i32(0).i32(0);
        add("angle 360", a, "T.DAT : Record A.RCR has an angle outside 0..359");
    }
    {
        archive_bytes a;
        a.name("A.RCP").u16(2).u16(4).i32(0).i32(0).i32(0).i32(0);
        add("fewer keys than def_key", a, "T.DAT : Record A.RCP is cut short");
    }
    add("non power of two", archive_bytes{}.image("A.TEX", 3, 4, [](int, int) { return std::array<int, 3>{}; }),
        "T.DAT : Record A.TEX is not a power-of-two image");
    // 1 is a power of two, but a side of 1 is refused all the same; a side of 2 loads in the texel
    // test above.
    add("width 1", archive_bytes{}.image("A.ENV", 1, 4, [](int, int) { return std::array<int, 3>{}; }),
        "T.DAT : Record A.ENV is not a power-of-two image");
    {
        archive_bytes a;
        a.name("A.TEX").i32(256).i32(256).byte(1);
        add("texels missing", a, "T.DAT : Record A.TEX is cut short");
    }
    add("unknown tag", archive_bytes{}.vertices("A.RPT.X", {{1, 2, 3}}), "T.DAT : Record A.RPT.X has an unknown tag");
    add("dot at position 8", archive_bytes{}.vertices("ABCDEFGH.RP", {{1, 2, 3}}),
        "T.DAT : Record ABCDEFGH.RP has an unknown tag");
    {
        archive_bytes a;
        // The twelve letters fill the name field. In a longer field the zero bytes of the integers
        // after them would end the name.
        a.b.assign(12, 'A');
        a.i32(0).i32(0);
        add("unterminated name", a, "T.DAT : Record AAAAAAAAAAA has a name without its terminating NUL");
    }
    {
        archive_bytes a;
        a.name("BIG.RPT").i32(1901);
        // The payload is present in full, 1901 * 12 = 22812 bytes, so the limit is what fails and
        // not the length.
        a.b.resize(a.b.size() + 1901 * 12);
        add("1901 vertices", a, "T.DAT : Record BIG.RPT holds more than 1900 vertices");
    }
    {
        archive_bytes a;
        a.name("BIG.RTR").i32(2601);
        a.b.resize(a.b.size() + 2601 * 12);
        add("2601 triangles", a, "T.DAT : Record BIG.RTR holds more than 2600 triangles");
    }
    {
        archive_bytes a;
        // Records with no entries are enough, because the limit is on the number of records and
        // the 301st is the one refused.
        for (int i = 0; i < 301; i++) a.uvs("A.RVX", {});
        add("301 records of a tag", a, "T.DAT : Record A.RVX is one more than the 300 records of its tag");
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites T.DAT and gets a new universe, so nothing carries over from the
        // case before.
        c.a.write("T.DAT");
        auto u = new_universe();
        EXPECT_FATAL(carica_risorse(u.get()), c.message);
    }
}

TEST(EngineArchive, ThreeHundredRecordsOfATagFit) {
    scratch_dir d;
    archive_bytes a;
    // The largest count accepted, one below the fatal case above. The last record must sit at
    // index 299 with its own values.
    for (int i = 0; i < 300; i++) a.uvs("A.RVX", {{i, i}});
    auto u = load(a);
    EXPECT_EQ(u->num_risvxvertex, 300);
    EXPECT_EQ(u->risvxvertex[299].vxvertex[0].u, 299);
}

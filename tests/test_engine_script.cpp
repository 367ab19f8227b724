// Scene script reader: grammar, name matching, the exact fatal messages, and the
// cross-record checks made once the objects are bound.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine3d/archive.h"
#include "engine3d/engine_setup.h"
#include "engine3d/script.h"
#include "engine_fixtures.h"

namespace {

// Builds a small archive and a scene script on disk, loads both, and checks either the objects
// bound in the universe or the exact text of the fatal message. base_archive supplies valid
// records along with deliberately unsuitable ones, and load_scene runs the loading steps in order:
// archive records first, then the script whose lines refer to them by name. The files have
// relative names, so tests that load a scene create their scratch_dir beforehand. Tests of failing
// scripts do the setup separately and wrap just the failing call in EXPECT_FATAL.
archive_bytes base_archive() {
    archive_bytes a;
    // BARCA is the consistent set: three vertices, two triangles and three texture vertices. The
    // others each break or vary one thing. BARGE has a fourth vertex and shares the prefix BAR,
    // WILD and FAR use index 3 where 0 to 2 exist, SHORT covers one triangle of two, and OTHER has
    // valid indices that differ from BARCA's.
    a.vertices("BARCA.RPT", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}})
        .vertices("BARGE.RPT", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {5, 5, 5}})
        .triples("BARCA.RTR", {{0, 1, 2}, {2, 1, 0}})
        .triples("WILD.RTR", {{0, 1, 3}})
        .uvs("BARCA.RVX", {{0, 0}, {65536, 0}, {0, 65536}})
        .triples("BARCA.RTX", {{0, 1, 2}, {2, 1, 0}})
        .triples("OTHER.RTX", {{2, 2, 2}, {1, 1, 1}})
        .triples("SHORT.RTX", {{0, 1, 2}})
        .triples("FAR.RTX", {{0, 1, 3}, {0, 0, 0}})
        .image("BARCA.TEX", 2, 2, [](int x, int y) { return std::array<int, 3>{x, y, 0}; })
        .image("BARCA.ENV", 4, 2, [](int x, int y) { return std::array<int, 3>{x, y, 1}; });
    // Each CAM track stores one key but declares a length of 4, and that length is what becomes
    // total_key. LONG.RCR declares 9 with no keys, so pairing it with CAM.RCP gives the length
    // mismatch.
    a.name("CAM.RCP").u16(1).u16(4).i32(1).i32(1).i32(2).i32(3);
    a.name("CAM.RCR").u16(1).u16(4).i32(2).i32(10).i32(20).i32(30);
    a.name("LONG.RCR").u16(0).u16(9);
    return a;
}

std::unique_ptr<TUNIVERSE> load_scene(const std::string& script) {
    base_archive().write("T.DAT");
    write_text("T.OS", script);
    auto u = new_universe();
    azzera_universo(u.get());
    std::strcpy(u->nomefiledat, "T.DAT");
    carica_risorse(u.get());
    carica_oggetti_scena(u.get());
    return u;
}

}  // namespace

// The script line is the first argument and the record name the second. Comparison ignores case
// and stops at the line's first dot, so BAR.RPT matches BARCA.RPT after three letters. BARCAS
// fails because its S meets the record's dot, and a leading space fails on the first character.
TEST(EngineScript, CompNamesComparesTheReferenceUpToItsFirstDot) {
    EXPECT_EQ(comp_names("BARCA.RPT\n", "BARCA.RPT"), 0);
    EXPECT_EQ(comp_names("barca.rpt\n", "BARCA.RPT"), 0);
    EXPECT_EQ(comp_names("BAR.RPT\n", "BARCA.RPT"), 0);
    EXPECT_EQ(comp_names("BARCAS.RPT\n", "BARCA.RPT"), -1);
    EXPECT_EQ(comp_names(" BARCA.RPT\n", "BARCA.RPT"), -1);
    EXPECT_EQ(comp_names("BARCB.RPT\n", "BARCA.RPT"), -1);
}

TEST(EngineScript, ObjectNameSkipsSpacesAndKeepsTrailingOnes) {
    // The name starts right after the six letters OBJECT, which is why OBJECTS FOO yields "S FOO".
    // The 16-byte buffer leaves room for 15 characters and the terminator, so the 18-character
    // name is cut after E.
    struct { const char* line; const char* name; } rows[] = {
        {"OBJECT BOAT\n", "BOAT"},          {"OBJECT    BOAT  \n", "BOAT  "},
        {"OBJECTS FOO\n", "S FOO"},        {"OBJECT 0123456789ABCDEFGH\n", "0123456789ABCDE"},
        {"OBJECT\n", ""},
    };
    for (auto& r : rows) {
        char nome[16];
        get_object_name(r.line, nome);
        EXPECT_STREQ(nome, r.name) << r.line;
    }
}

TEST(EngineScript, LowerCaseBlockBindsEveryResource) {
    scratch_dir d;
    // Mixes lower case, a carriage return, a comment, an empty line and text outside the block;
    // none of these may disturb the binding, and the stored name comes out in upper case.
    auto u = load_scene(
        "free text before\n"
        "object boat\r\n"
        "*texture\n"
        "barca.rpt\n"
        "barca.rtr\n"
        "barca.rvx\n"
        "barca.rtx\n"
        "barca.tex\n"
        "barca.env\n"
        "cam.rcp\n"
        "a comment line\n"
        "\n"
        "end\n"
        "text after the last end\n");
    ASSERT_EQ(u->num_object, 1);
    const TOBJECT& o = u->oggetti[0];
    EXPECT_STREQ(o.nome, "BOAT");
    EXPECT_EQ(o.rt_texture, 1);
    EXPECT_EQ(o.rt_env + o.rt_gouraud + o.rt_depth + o.rt_flat + o.rt_wire, 0);
    // Equal pointers show that the object borrows the archive's vertex array instead of copying
    // it, so that array must outlive the object's use.
    EXPECT_EQ(o.vertex3d, u->risvertex3d[0].vertex3d);
    EXPECT_EQ(o.num_vertex, 3);
    EXPECT_NE(o.vertex2d, nullptr);
    EXPECT_EQ(o.num_tria, 2);
    EXPECT_EQ(o.num_vxvertex, 3);
    EXPECT_EQ(o.tria[1].txv1, 2);
    EXPECT_EQ(o.texwidth, 2);
    // The bits are the base-2 logarithm of the size: 2 gives 1, 4 gives 2.
    EXPECT_EQ(o.texwidthbits, 1);
    EXPECT_EQ(o.envwidth, 4);
    EXPECT_EQ(o.envwidthbits, 2);
    EXPECT_EQ(o.envheightbits, 1);
    EXPECT_EQ(o.total_key, 4);
    EXPECT_EQ(o.keypos, u->riskeypos[0].keypos);
}

TEST(EngineScript, BlockNamesFlagsAndCamera) {
    scratch_dir d;
    // Flags match on their full keyword as a prefix: *TEXTURED sets the texture flag, whereas
    // *TEX, *ENV and *GOURAU are too short to set anything. A block whose name begins with CAMERA
    // sends its tracks to the camera.
    auto u = load_scene(
        "OBJECTS FOO\nBARCA.TEX\n*TEXTURED\n*ENVMAP\n*GOURAUD\n*DEPTH\n*FLAT\n*WIRE\nEND\n"
        "OBJECT X\nEND\n"
        "OBJECT T\n*TEX\n*ENV\n*GOURAU\nEND\n"
        "OBJECT CAMERA2\nCAM.RCP\nCAM.RCR\n*TEXTURE\nBARCA.RPT\nEND\n");
    ASSERT_EQ(u->num_object, 3);
    const TOBJECT& foo = u->oggetti[0];
    EXPECT_STREQ(foo.nome, "S FOO");
    EXPECT_EQ(foo.rt_texture + foo.rt_env + foo.rt_gouraud + foo.rt_depth + foo.rt_flat + foo.rt_wire, 6);
    const TOBJECT& x = u->oggetti[1];
    EXPECT_STREQ(x.nome, "X");
    EXPECT_EQ(x.num_vertex + x.num_tria + x.rt_texture + x.rt_env, 0);
    const TOBJECT& t = u->oggetti[2];
    EXPECT_EQ(t.rt_texture + t.rt_env + t.rt_gouraud, 0);
    // The camera block names the next slot without defining an object.
    EXPECT_STREQ(u->oggetti[3].nome, "CAMERA2");
    // The camera block's BARCA.RPT line has no effect, and the slot that holds its name stays
    // outside num_object.
    EXPECT_EQ(u->oggetti[3].num_vertex, 0);
    EXPECT_EQ(u->camera.total_key, 4);
    EXPECT_EQ(u->camera.keypos, u->riskeypos[0].keypos);
    EXPECT_EQ(u->camera.keyrot, u->riskeyrot[0].keyrot);
}

// BAR.RPT matches both BARCA.RPT and BARGE.RPT, so the order of records in the archive decides
// which one is bound.
TEST(EngineScript, ShortReferenceTakesTheLastMatchAndBlocksShareArrays) {
    scratch_dir d;
    auto u = load_scene(
        "OBJECT A\nBAR.RPT\nEND\n"
        "OBJECT B\nBARCA.RPT\nBARCA.RTR\nBARCA.RTX\nEND\n"
        "OBJECT C\nBARCA.RPT\nBARCA.RTR\nOTHER.RTX\nEND\n");
    ASSERT_EQ(u->num_object, 3);
    EXPECT_EQ(u->oggetti[0].num_vertex, 4);   // BARGE.RPT, the later of the two
    EXPECT_EQ(u->oggetti[0].vertex3d, u->risvertex3d[1].vertex3d);
    const TOBJECT& b = u->oggetti[1];
    const TOBJECT& c = u->oggetti[2];
    EXPECT_EQ(b.vertex3d, c.vertex3d);
    // Vertices are shared, but each object has its own projected ones, so projecting C does not
    // overwrite B's screen positions.
    EXPECT_NE(b.vertex2d, c.vertex2d);
    // One triangle array: the last RTX read wins for both.
    EXPECT_EQ(b.tria, c.tria);
    // BARCA.RTX would have left 0 in both of these fields. The 2 and 1 come from OTHER.RTX, read
    // later for block C and written into the triangles that B uses too.
    EXPECT_EQ(b.tria[0].txv1, 2);
    EXPECT_EQ(b.tria[1].txv3, 1);
}

TEST(EngineScriptDeathTest, FatalMessages) {
    scratch_dir d;
    base_archive().write("T.DAT");
    // Messages quote the resource line as read, in upper case and with its line feed, hence the \n
    // in the middle. An RTX writes into triangles that its RTR provides, so it must come later and
    // cover all of them. Index checks wait until the block's records are bound, because the RTR
    // may name vertices that no RPT supplies. An OBJECT line cut off before its line feed does not
    // open a block, so that script reports no object instead of a block without END.
    struct { const char* what; std::string script, message; } rows[] = {
        {"leading space", "OBJECT A\n BARCA.RPT\nEND\n", "T.OS : FileName  BARCA.RPT\n not in T.DAT"},
        {"unknown record", "object a\nlogo.rvx\nend\n", "T.OS : FileName LOGO.RVX\n not in T.DAT"},
        {"camera unknown track", "OBJECT CAMERA\nNOPE.RCR\nEND\n", "T.OS : FileName NOPE.RCR\n not in T.DAT"},
        {"RTX before RTR", "OBJECT A\nBARCA.RPT\nBARCA.RTX\nBARCA.RTR\nEND\n",
         "T.OS : The RTX File BARCA.RTX\n MUST be defined After his RTR"},
        {"RTX too short", "OBJECT A\nBARCA.RPT\nBARCA.RTR\nSHORT.RTX\nEND\n",
         "T.OS : The RTX File SHORT.RTX\n holds fewer triangles than BARCA.RTR in T.DAT"},
        {"no END", "OBJECT A\nBARCA.RPT\n", "T.OS : Block A reaches the end of the file without END"},
        {"no END after OBJECT", "OBJECT A\n", "T.OS : Block A reaches the end of the file without END"},
        {"vertex index", "OBJECT A\nBARCA.RPT\nWILD.RTR\nEND\n",
         "T.OS : Object A : WILD.RTR names a vertex not in BARCA.RPT of T.DAT"},
        {"triangles without vertices", "OBJECT A\nBARCA.RTR\nEND\n",
         "T.OS : Object A : BARCA.RTR names a vertex not in any RPT of T.DAT"},
        {"texture vertex index", "OBJECT A\n*TEXTURE\nBARCA.RPT\nBARCA.RTR\nBARCA.RVX\nFAR.RTX\nBARCA.TEX\nEND\n",
         "T.OS : Object A : the RTX of BARCA.RTR names a texture vertex not in BARCA.RVX of T.DAT"},
        {"textured without RVX", "OBJECT A\n*TEXTURE\nBARCA.RPT\nBARCA.RTR\nBARCA.TEX\nEND\n",
         "T.OS : Object A : the RTX of BARCA.RTR names a texture vertex not in any RVX of T.DAT"},
        {"textured without TEX", "OBJECT A\n*TEXTURE\nBARCA.RPT\nBARCA.RTR\nBARCA.RVX\nBARCA.RTX\nEND\n",
         "T.OS : Object A is textured without a TEX from T.DAT"},
        {"key tracks differ", "OBJECT A\nCAM.RCP\nLONG.RCR\nEND\n",
         "T.OS : The key tracks of A have different lengths in T.DAT"},
        // A scene without an object would show nothing where its picture belongs.
        {"empty script", "", "T.OS : No OBJECT in the script"},
        {"text only", "hello\nworld\n", "T.OS : No OBJECT in the script"},
        {"last OBJECT line without its line feed", "hello\nOBJECT X", "T.OS : No OBJECT in the script"},
        {"camera only", "OBJECT CAMERA\nEND\n", "T.OS : No OBJECT in the script"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        write_text("T.OS", r.script);
        auto u = new_universe();
        // Loading the archive outside EXPECT_FATAL keeps an archive error from passing as the
        // script error under test. A new universe per row keeps earlier bindings out.
        carica_risorse(u.get());
        EXPECT_FATAL(carica_oggetti_scena(u.get()), r.message);
    }
    auto missing = new_universe("T.DAT", "NONE.OS");
    EXPECT_FATAL(carica_oggetti_scena(missing.get()), "NONE.OS : File Not Found !");
    // Not a file to read lines from: refused at once, never read for ever.
    std::filesystem::create_directories("DIR.OS");
    auto directory = new_universe("T.DAT", "DIR.OS");
    EXPECT_FATAL(carica_oggetti_scena(directory.get()), "DIR.OS : is a directory");
}

// The object a scene draws must have what the routine pair of its flags reads; a
// combination that chooses no pair would draw with the last scene's pair.
TEST(EngineScriptDeathTest, DrawnObjectHasWhatItsRoutinesRead) {
    scratch_dir d;
    // The mesh is complete in all rows, so a rejection can come just from the flags or the images.
    const std::string mesh = "BARCA.RPT\nBARCA.RTR\nBARCA.RVX\nBARCA.RTX\n";
    struct {
        const char* what;
        std::string block;
        // When true, the check treats the object as environment-mapped with its map already
        // supplied. An empty block is then accepted, while *GOURAUD is rejected exactly as it is
        // together with *ENVMAP.
        bool env_from_scene;
        const char* message;   // null: accepted
    } rows[] = {
        {"texture", "*TEXTURE\nBARCA.TEX\n", false, nullptr},
        {"texture and gouraud", "*TEXTURE\n*GOURAUD\nBARCA.TEX\n", false, nullptr},
        {"environment map", "*ENVMAP\nBARCA.ENV\n", false, nullptr},
        {"no flags", "BARCA.TEX\n", false, "T.OS : Object A has render flags that choose no drawing routine"},
        {"gouraud and map", "*ENVMAP\n*GOURAUD\nBARCA.ENV\n", false,
         "T.OS : Object A has render flags that choose no drawing routine"},
        {"all three", "*TEXTURE\n*ENVMAP\n*GOURAUD\nBARCA.TEX\nBARCA.ENV\n", false,
         "T.OS : Object A has render flags that choose no drawing routine"},
        {"depth", "*TEXTURE\n*DEPTH\nBARCA.TEX\n", false, "T.OS : Object A has render flags that choose no drawing routine"},
        {"map without ENV", "*ENVMAP\n", false, "T.OS : Object A is environment-mapped without an ENV from T.DAT"},
        {"texture and map without ENV", "*TEXTURE\n*ENVMAP\nBARCA.TEX\n", false,
         "T.OS : Object A is environment-mapped without an ENV from T.DAT"},
        // A scene that paints the map itself sets the flag and binds the map.
        {"scene's own map", "", true, nullptr},
        {"scene's own map under a texture", "*TEXTURE\nBARCA.TEX\n", true, nullptr},
        {"scene's own map with gouraud", "*GOURAUD\n", true, "T.OS : Object A has render flags that choose no drawing routine"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Loading succeeds even for the rejected rows: flag combinations are judged by
        // check_drawn_object, not by the script reader.
        auto u = load_scene("OBJECT A\n" + mesh + r.block + "END\n");
        if (r.message) EXPECT_FATAL(check_drawn_object(u.get(), 0, r.env_from_scene), r.message);
        else check_drawn_object(u.get(), 0, r.env_from_scene);
        check_drawn_object(u.get(), 1, false);   // beyond the script: the scene reports it
    }
}

TEST(EngineScriptDeathTest, ErrorCodesOfTheReport) {
    EXPECT_FATAL(qbxerrormsg(1, "ignored"), " * File decompression failed\n");
    EXPECT_FATAL(qbxerrormsg(2, "ignored"), " * Vesa mode not found\n");
    // Code 3 prints the caller's text. The percent signs must come out unchanged, which fails if
    // the text is used as a format string.
    EXPECT_FATAL(qbxerrormsg(3, "100% %s %n"), "100% %s %n");
    EXPECT_FATAL(qbxerrormsg(7, "ignored"), "");
}

TEST(EngineScriptDeathTest, ThreeHundredAndOneObjectsAreFatal) {
    scratch_dir d;
    std::string s;
    for (int i = 0; i < 300; i++) s += "OBJECT O" + std::to_string(i) + "\nEND\n";
    // Exactly 300 objects still load, which fixes the limit as inclusive.
    EXPECT_EQ(load_scene(s)->num_object, 300);
    s += "OBJECT LAST\nEND\n";
    write_text("T.OS", s);
    // No archive is loaded here because the blocks name no resources. The 301st block alone
    // triggers the message.
    auto u = new_universe();
    EXPECT_FATAL(carica_oggetti_scena(u.get()), "T.OS : Object LAST is one more than the 300 objects of a scene");
}

TEST(EngineScript, RtxAfterRtrIsAccepted) {
    scratch_dir d;
    auto u = load_scene("OBJECT A\nBARCA.RPT\nBARCA.RTR\nBARCA.RTX\nEND\n");
    // The 1 comes from the first triple of BARCA.RTX, (0, 1, 2), so the RTX was really applied and
    // not merely tolerated.
    EXPECT_EQ(u->oggetti[0].tria[0].txv2, 1);
}

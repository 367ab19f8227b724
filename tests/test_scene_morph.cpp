// The face morph: 16.16 increments and their truncation, the eight-face cycle, a
// one-step morph, the loop against the effect counter, and faces that do not match.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine3d/universes.h"
#include "engine_fixtures.h"
#include "scene_harness.h"
#include "scenes/face_morph.h"

namespace {

// Nine one-vertex faces (x = 100 * face unless a test says otherwise) in scenamorph.
struct morph_fixture : ::testing::Test {
    // Faces 0 to 7 are the ones the morph cycles through; face 8 is the shown one that the steps
    // write. The objects in scenamorph point straight into these vectors, so a test edits a face
    // here and the scene sees it at once.
    scene_test::harness h;
    std::vector<std::vector<TVERTEX3D>> faces = std::vector<std::vector<TVERTEX3D>>(9);
    TVERTEX2D projected{};
    // SetUp copies sizeof morphs bytes into this, so it must stay as large as morphs.
    int saved_morphs[8];
    int saved_num_object = scenamorph.num_object;
    TOBJECT saved_objects[9];

    void SetUp() override {
        std::memcpy(saved_morphs, morphs, sizeof morphs);
        for (int k = 0; k < 9; ++k) {
            saved_objects[k] = scenamorph.oggetti[k];
            // The 1 is modulo_normale, which a morph must leave alone.
            faces[k].assign(1, TVERTEX3D{100 * k, 0, 0, 0, 0, 0, 1, 0, 0});
            scenamorph.oggetti[k] = TOBJECT{};
            scenamorph.oggetti[k].vertex3d = faces[k].data();
            scenamorph.oggetti[k].num_vertex = 1;
        }
        // Only the shown face gets room for projected vertices, and one entry is enough for its
        // one vertex.
        scenamorph.oggetti[8].vertex2d = &projected;
        scenamorph.num_object = 9;
        // Every morph takes 40 steps unless a test changes its entry, which is indexed by the face
        // the morph goes to.
        for (int& m : morphs) m = 40;
    }
    void TearDown() override {
        std::memcpy(morphs, saved_morphs, sizeof morphs);
        // The objects must go back before the fixture dies, or scenamorph would keep pointers into
        // freed vectors.
        for (int k = 0; k < 9; ++k) scenamorph.oggetti[k] = saved_objects[k];
        scenamorph.num_object = saved_num_object;
    }
    int shown_x() const { return faces[8][0].x; }
};

// Each increment is (to - from) * 65536 / steps cut toward zero, and the shown value is the
// running sum >> 16, which rounds down. So 0 to 1 over 40 steps adds up to 40 * 1638 = 65520 and
// still shows 0.
TEST_F(morph_fixture, IncrementsAndTruncationAfterTheLastStep) {
    struct {
        int from, to, steps, increment, after;
    } cases[] = {
        {0, 1, 40, 1638, 0},            // 65520 still reads 0
        {0, -1, 40, -1638, -1},         // -65520 reads -1
        {5, 5, 40, 0, 5},
        {0, 30000, 40, 49152000, 30000},
        {-7, 3, 1, 655360, 3},          // one step jumps
        {100, -100, 3, -4369066, -100}, // -13107200 / 3 truncates toward zero
    };
    // Each case points these globals at vectors of its own that die with the loop body, so the old
    // pointers are put back after the loop.
    TVERTEX3D *saved_cor = cormorph, *saved_aum = aummorph;
    for (auto c : cases) {
        // The same change in all six fields.
        faces[0][0] = TVERTEX3D{c.from, c.from, c.from, c.from, c.from, c.from, 1, 0, 0};
        faces[1][0] = TVERTEX3D{c.to, c.to, c.to, c.to, c.to, c.to, 1, 0, 0};
        numvertexmorph = 1;
        std::vector<TVERTEX3D> cor(1), aum(1);
        cormorph = cor.data();
        aummorph = aum.data();
        morphsteps = c.steps;
        calc_aummorph(0, 1);
        EXPECT_EQ(aum[0].x, c.increment) << c.from << "->" << c.to;
        EXPECT_EQ(aum[0].nz, c.increment);
        // The running position starts at the source in 16.16.
        EXPECT_EQ(cor[0].y, c.from * 65536);
        for (int i = 0; i < c.steps; ++i) do_aummorph(8);
        const TVERTEX3D& v = faces[8][0];
        for (int f : {v.x, v.y, v.z, v.nx, v.ny, v.nz}) EXPECT_EQ(f, c.after) << c.from << "->" << c.to;
        EXPECT_EQ(v.modulo_normale, 1);   // only the first six fields move
    }
    cormorph = saved_cor;
    aummorph = saved_aum;
}

// Forty steps finish the first morph, and step 41 already begins the next one. The sources are the
// cycle's own faces, not the shown face, so a truncated ending is not carried on.
TEST_F(morph_fixture, CyclesThroughTheEightFacesFromExactSources) {
    faces[0][0].x = 0, faces[1][0].x = 1, faces[2][0].x = 2;
    morphstate s{};
    facemorph_setup(&s);
    EXPECT_EQ(dest_3d, vesabuffer);
    EXPECT_EQ(scenamorph.camera.y0, -100);
    for (int f = 1; f <= 40; ++f) facemorph_step(&s);
    EXPECT_EQ(shown_x(), 0);   // 40 * 1638 = 65520
    EXPECT_EQ(s.cont, 49);
    facemorph_step(&s);        // the morph to face 2 starts from face 1's exact value
    EXPECT_EQ(s.oldfaccia, 1);
    EXPECT_EQ(s.numfaccia, 2);
    EXPECT_EQ(shown_x(), 1);

    // Step 41 was the first of the morph to face 2, so 39 steps remain; nine two-step morphs
    // follow.
    for (int& m : morphs) m = 2;   // the morph under way keeps its 40
    std::vector<int> targets;
    for (int f = 0; f < 39 + 2 * 9; ++f) {
        facemorph_step(&s);
        // cont2 is 1 on the first step of a morph, so each target is noted once. After face 7 the
        // cycle returns to 0.
        if (s.cont2 == 1) targets.push_back(s.numfaccia);
    }
    EXPECT_EQ(targets, (std::vector<int>{3, 4, 5, 6, 7, 0, 1, 2, 3}));
    EXPECT_EQ(shown_x(), 300);   // the two-step morph to face 3 is complete
}

TEST_F(morph_fixture, OneStepMorphJumpsAndRockingStartsAtFrame10) {
    // Entry 1 belongs to the first morph, from face 0 to face 1.
    morphs[1] = 1;
    faces[1][0] = TVERTEX3D{-7, 12, 99, 3, -4, 5, 1, 0, 0};
    morphstate s{};
    facemorph_setup(&s);
    facemorph_step(&s);
    // A reference, so the check after the second step reads the new value.
    const TVERTEX3D& v = faces[8][0];
    EXPECT_EQ(v.x, -7);
    EXPECT_EQ(v.y, 12);
    EXPECT_EQ(v.z, 99);
    EXPECT_EQ(v.nx, 3);
    EXPECT_EQ(v.ny, -4);
    EXPECT_EQ(v.nz, 5);
    // cont 10: 20 sin(0.5) = 9.59, 20 sin(10/23) = 8.42, 20 sin(10/18) = 10.55.
    EXPECT_EQ(s.alias.rx0, 99);
    // The sines are truncated and added to the pose: 90 + 9, 180 + 8 and 180 + 10.
    EXPECT_EQ(s.alias.ry0, 188);
    EXPECT_EQ(s.alias.rz0, 190);
    facemorph_step(&s);   // next morph, to face 2, over 40
    EXPECT_EQ(s.numfaccia, 2);
    // The increment is 207 * 65536 / 40 = 339148, and the sum -119604 is about -1.83 in 16.16.
    EXPECT_EQ(v.x, -2);   // (-458752 + 339148) >> 16 rounds toward minus infinity
}

// A count of 0 acts like 1: the first step lands on face 1 and the second is already on the way to
// face 2.
TEST_F(morph_fixture, ZeroStepCountIsAJumpNotADivisionByZero) {
    morphs[1] = 0;
    morphstate s{};
    facemorph_setup(&s);
    facemorph_step(&s);
    EXPECT_EQ(shown_x(), 100);
    facemorph_step(&s);
    EXPECT_EQ(s.numfaccia, 2);
}

TEST_F(morph_fixture, PassedCueDrawsNoFrameButSetsUp) {
    curr_effect = 10;
    // Cleared so that the check below proves facemorph set it, even with no frame to draw.
    dest_3d = nullptr;
    facemorph();
    EXPECT_EQ(scene_test::presented, 0);
    EXPECT_EQ(dest_3d, vesabuffer);
    EXPECT_EQ(morphsteps, 40);
    // The shown face still has the x that SetUp gave it, 100 * 8.
    EXPECT_EQ(shown_x(), 800);   // no morph step ran
}

TEST_F(morph_fixture, RunsUntilTheCueAndClearsEachFrame) {
    curr_effect = 9;
    // The counter reaches 10 after five presented frames, which ends the loop.
    scene_test::cues = {{5, 10}};
    // A nonzero fill, so a frame that was not cleared would show.
    std::memset(vesabuffer, 77, frame_bytes);
    facemorph();
    EXPECT_EQ(scene_test::presented, 5);
    // One-vertex faces have no triangles: every frame is just the cleared black.
    for (int i = 0; i < frame_bytes; ++i) ASSERT_EQ(vesabuffer[i], 0) << i;
}

TEST_F(morph_fixture, MismatchedFacesAreFatalNamingTheObject) {
    // The fixture does not save the script's name, so this test restores it itself; the object
    // names return with the objects in TearDown.
    char saved_script[sizeof scenamorph.nomefileos];
    std::memcpy(saved_script, scenamorph.nomefileos, sizeof saved_script);
    std::strcpy(scenamorph.nomefileos, "FACE.OS");
    for (int k = 0; k < 9; ++k) std::snprintf(scenamorph.oggetti[k].nome, sizeof scenamorph.oggetti[k].nome, "F%d", k);
    struct {
        int face, num_vertex;
        const char* out;
    } cases[] = {
        {0, 0, "FACE.OS : Object F0 has no vertices to morph"},
        {3, 0, "FACE.OS : Object F3 has no vertices to morph"},
        {8, -5, "FACE.OS : Object F8 has no vertices to morph"},
        {0, 2, "FACE.OS : Object F1 has 1 of the 2 vertices of F0"},
    };
    for (auto c : cases) {
        scenamorph.oggetti[c.face].num_vertex = c.num_vertex;
        morphstate s{};
        // Setup and the separate check must both stop with the same message.
        EXPECT_FATAL(facemorph_setup(&s), c.out) << c.face;
        EXPECT_FATAL(facemorph_check(), c.out) << c.face;
        // Back to one vertex, so the next case has a single fault to report.
        scenamorph.oggetti[c.face].num_vertex = 1;
    }
    scenamorph.oggetti[5].vertex3d = nullptr;
    EXPECT_FATAL(facemorph_check(), "FACE.OS : Object F5 has no vertices to morph");
    scenamorph.oggetti[5].vertex3d = faces[5].data();
    scenamorph.num_object = 8;   // no shown face
    EXPECT_FATAL(facemorph_check(), "FACE.OS : The morph needs 9 objects, the script has 8");
    std::memcpy(scenamorph.nomefileos, saved_script, sizeof saved_script);
}

}  // namespace

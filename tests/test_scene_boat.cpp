// The boat scene: the spiral course and rocking, the wake drop from the projected
// vertex, and the fixed 640 frames over the water.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/universes.h"
#include "fx/water.h"
#include "main/random.h"
#include "scene_harness.h"
#include "scenes/boat.h"

namespace {

// Drives the boat scene from its parts up to the whole run. The course and wake tests fill a
// barcastate by hand and call one step at a time, checking positions, angles and the cells stamped
// into a 320 by 200 water field. The rain test replays the random sequence to predict where a drop
// lands. The last test runs the complete scene on the shared globals, so it swaps its own buffers
// in first and puts the old ones back at the end.
TEST(SceneBoat, CourseOverThe640Frames) {
    barcastate s{};
    barca_setup(&s);
    struct pose {
        int x0, y0, rx0, ry0, rz0;
    };
    pose first{}, last{};
    int turns = 0;
    // Taken from the state after setup, so a wrap on the very first frame would be counted too.
    double previous = s.bang;
    for (int cont = 1; cont <= barca_frames; ++cont) {
        s.cont = cont;
        barca_course(&s);
        if (cont == 1) {
            EXPECT_EQ(s.bcx, -10368);
            EXPECT_EQ(s.br, 1772);
            first = {s.alias.x0, s.alias.y0, s.alias.rx0, s.alias.ry0, s.alias.rz0};
        }
        if (s.bang > previous) ++turns;   // bang wrapped from below 0 by 6.28
        previous = s.bang;
        ASSERT_GE(s.bang, 0.0);
        ASSERT_LT(s.bang, 6.28);
        for (int a : {s.alias.rx0, s.alias.ry0, s.alias.rz0}) {
            ASSERT_GE(a, 0) << "frame " << cont;
            ASSERT_LE(a, 359) << "frame " << cont;
        }
    }
    // 639 steps after frame 1: 20448 units from -10368, an average of 32 a frame.
    EXPECT_EQ(s.bcx, 10080);
    EXPECT_EQ(s.br, 5180);
    last = {s.alias.x0, s.alias.y0, s.alias.rx0, s.alias.ry0, s.alias.rz0};
    EXPECT_EQ(turns, 4);   // a little more than four turns
    // Frame 1: bang 1.70, heading from 3.1415; frame 640: ry0 260 after no wrap.
    EXPECT_EQ(first.x0, -10596);
    EXPECT_EQ(first.y0, 1757);
    EXPECT_EQ(first.rx0, 270);
    EXPECT_EQ(first.ry0, 278);
    EXPECT_EQ(first.rz0, 181);
    EXPECT_EQ(last.x0, 11664);
    EXPECT_EQ(last.y0, 4931);
    EXPECT_EQ(last.rx0, 281);
    EXPECT_EQ(last.ry0, 260);
    EXPECT_EQ(last.rz0, 164);
    EXPECT_EQ(s.alias.z0, 10);
}

TEST(SceneBoat, WakeDropOnlyWhereTheVertexIsOnScreen) {
    std::vector<TVERTEX2D> projected(10);
    barcastate s{};
    s.alias.num_vertex = 10;
    s.alias.vertex2d = projected.data();
    // Index of the vertex the wake is read from, which is why the cases below write projected[8].
    s.numvx = 8;   // (8 * 10) / 10
    struct {
        // x needs its own bounds test: (320, 50) gives offset 16320, a valid cell but the first of
        // row 51, and (-1, 50) lands at the end of row 49. With y at -1 or 200 the offset leaves
        // the field altogether.
        int x, y;
        bool drop;
    } cases[] = {{-1, 50, false}, {320, 50, false}, {100, -1, false}, {100, 200, false}, {-40000, 90000, false}, {0, 0, true}, {319, 199, true},
                 {160, 100, true}};
    for (auto c : cases) {
        std::vector<int> field(64000, 0);
        projected[8] = TVERTEX2D{c.x, c.y, 0, 0};
        EXPECT_EQ(barca_wake(&s, field.data()), c.drop) << c.x << "," << c.y;
        int stamped = 0;
        for (int v : field) stamped += v != 0;
        if (c.drop) {
            EXPECT_EQ(field[320 * c.y + c.x], 192);
            EXPECT_GT(stamped, 0);
        } else {
            EXPECT_EQ(stamped, 0) << c.x << "," << c.y;
        }
    }
    // A boat without vertices has no wake vertex to read.
    barcastate empty{};
    // With vertex2d null and numvx 0, the call has to return before it reads the vertex.
    std::vector<int> field(64000, 0);
    EXPECT_FALSE(barca_wake(&empty, field.data()));
}

TEST(SceneBoat, RainTakesItsRowFromTheFirstRandAndItsColumnFromTheSecond) {
    // Seed 1 is the unseeded state, so the drops are those of the show.
    for (int drop = 0; drop < 8; ++drop) {
        demo_srand(1);
        for (int skip = 0; skip < 2 * drop; ++skip) (void)demo_rand();
        const int first = demo_rand(), second = demo_rand();
        // Reseeding and skipping the same count puts the generator back before the pair just read,
        // so barca_rain draws those same two values.
        demo_srand(1);
        for (int skip = 0; skip < 2 * drop; ++skip) (void)demo_rand();
        std::vector<int> field(64000, 0);
        barca_rain(field.data());
        const int y = first % 200, x = second % 320;
        EXPECT_EQ(field[320 * y + x], 192) << "drop " << drop << " at " << x << "," << y;
        // Skipped when both orders name the same cell. With 205 then 330 the drop is at row 5,
        // column 10, cell 1610; swapped it would be row 130, column 205, cell 41805.
        if (first % 320 != x || second % 200 != y) {
            const int swapped = 320 * (second % 200) + first % 320;
            EXPECT_NE(field[swapped], 192) << "drop " << drop;
        }
    }
}

TEST(SceneBoat, RunsExactly640FramesWhateverTheCounterAndKeepsTheUniverse) {
    scene_test::harness h;
    scene_test::mesh hull = scene_test::box(400, 150, 100);
    TOBJECT saved = scenabarca.oggetti[0];
    scenabarca.oggetti[0] = TOBJECT{};
    hull.bind(&scenabarca.oggetti[0]);
    std::vector<unsigned char> env(128 * 128 * 4, 200);
    TOBJECT& boat = scenabarca.oggetti[0];
    boat.rt_env = 1;
    boat.envmap = env.data();
    boat.envwidth = boat.envheight = 128;
    // The bit counts must match the sizes: 1 << 7 is 128.
    boat.envwidthbits = boat.envheightbits = 7;
    std::vector<unsigned char> picture(frame_bytes, 40), leaves(frame_bytes, 0);
    std::vector<int> fields(128000, 0);
    unsigned char *saved_buffer = buffer, *saved_foglie = foglie;
    int *saved_old = old, *saved_new = new_;
    buffer = picture.data();
    foglie = leaves.data();
    // The two water fields are halves of one allocation, 64000 cells each.
    old = fields.data() + 64000;
    new_ = fields.data();

    curr_effect = 100;
    barca();
    EXPECT_EQ(scene_test::presented, barca_frames);
    EXPECT_EQ(old, fields.data() + 64000);   // an even number of swaps
    // The shared object keeps its zero pose because the motion is applied to a copy.
    EXPECT_EQ(scenabarca.oggetti[0].x0, 0);
    EXPECT_EQ(scenabarca.oggetti[0].rx0, 0);
    EXPECT_EQ(scenabarca.camera.z0, 12300);
    EXPECT_EQ(FORCE2SIDED, 1);
    bool rippled = false;
    for (int i = 0; i < 64000; ++i) rippled |= old[i] != 0;
    EXPECT_TRUE(rippled);

    // The globals must stop pointing at the local vectors before these are destroyed.
    buffer = saved_buffer, foglie = saved_foglie, old = saved_old, new_ = saved_new;
    scenabarca.oggetti[0] = saved;
}

}  // namespace

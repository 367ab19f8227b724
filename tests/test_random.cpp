// The show's own rand against the C library it copies: the same numbers for the
// unseeded state and for seeds that take Schrage's and the wrap's every branch.
#include <gtest/gtest.h>

#include <cstdlib>

#include "main/random.h"

TEST(Random, UnseededStartsWithTheLibrarysFirstNumbers) {
    // Nothing in this process has drawn a number yet: this is the show's own start.
    const int want[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793};
    for (int w : want) EXPECT_EQ(demo_rand(), w);
}

TEST(Random, FollowsTheCLibraryForEverySeed) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the reference is the GNU C library's rand";
#endif
    // 0 is taken as 1; the large seeds make Schrage's step negative and the int32 state wrap.
    const unsigned seeds[] = {1, 0, 2, 7, 12345, 127773, 2147483646u, 2147483647u, 2147483648u, 4294967295u};
    for (unsigned seed : seeds) {
        std::srand(seed);
        demo_srand(seed);
        for (int i = 0; i < 100000; ++i) ASSERT_EQ(demo_rand(), std::rand()) << "seed " << seed << " call " << i;
    }
}

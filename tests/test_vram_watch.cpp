// The watch on the card's memory: a page counts as unwritten only if it was armed at
// the reader's look and nothing wrote it after, a page written while it rests
// writable never does, every write lands, and faults that are not the watch's still
// end the program.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/display/vram_watch.h"

namespace {

struct pages {
    size_t size;
    unsigned char* bytes;
    explicit pages(size_t n) : size(n * page()), bytes(static_cast<unsigned char*>(std::aligned_alloc(page(), size))) {
        std::memset(bytes, 0, size);
    }
    ~pages() {
        vram_watch_region(nullptr, 0);
        std::free(bytes);
    }
    static size_t page() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
    unsigned char* at(size_t p, size_t offset = 0) { return bytes + p * page() + offset; }
};

TEST(VramWatch, OnlyPagesArmedAtTheLookAndNotWrittenSinceCountAsUnwritten) {
    pages mem(6);
    const size_t page = pages::page();
    vram_watch_region(mem.bytes, mem.size);
    const uint64_t first = vram_watch_look();   // arms every page
    ASSERT_NE(first, 0u) << "no page protection here";
    EXPECT_FALSE(vram_watch_unwritten_since(0, mem.at(0), 1)) << "a reader that never looked knows nothing";

    mem.at(2)[100] = 7;   // traps once
    mem.at(2)[101] = 8;
    EXPECT_EQ(mem.at(2)[100], 7);
    EXPECT_EQ(mem.at(2)[101], 8);
    const uint64_t second = vram_watch_look();
    struct range_case {
        const char* name;
        size_t page, offset, length;
        bool unwritten;
    } cases[] = {
        {"a page nobody wrote", 1, 0, page, true},
        {"a few bytes of one", 3, 17, 40, true},
        {"the written page", 2, 0, 1, false},
        {"a range across it", 1, page - 4, page + 8, false},
        {"a range ending just before it", 0, 0, 2 * page, true},
        {"the last page", 5, 0, page, true},
        {"past the end", 5, 8, page, false},
        {"nothing", 1, 0, 0, false},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vram_watch_unwritten_since(first, mem.at(c.page, c.offset), c.length), c.unwritten);
    }
    EXPECT_FALSE(vram_watch_unwritten_since(first, mem.bytes + mem.size, 1)) << "outside the region";
    EXPECT_FALSE(vram_watch_unwritten_since(first, mem.bytes - 1, 1)) << "outside the region";

    // The written page now rests writable: writes to it go unseen, so it is never
    // unwritten until it has been armed again and left alone.
    uint64_t since = second;
    int armed_again_at = -1;
    for (int look = 0; look < 100; ++look) {
        if (look < 20) mem.at(2)[look] = static_cast<unsigned char>(look);
        const uint64_t now = vram_watch_look();
        if (look < 20) {
            EXPECT_FALSE(vram_watch_unwritten_since(since, mem.at(2), page)) << "look " << look;
        } else if (armed_again_at < 0 && vram_watch_unwritten_since(since, mem.at(2), page)) {
            armed_again_at = look;
        }
        EXPECT_TRUE(vram_watch_unwritten_since(since, mem.at(4), page)) << "look " << look;
        since = now;
    }
    EXPECT_GE(armed_again_at, 20) << "the page is watched again once left alone";
    for (int i = 0; i < 20; ++i) EXPECT_EQ(mem.at(2)[i], i);

    // Another region: the old one is writable again at once.
    pages other(2);
    vram_watch_region(other.bytes, other.size);
    mem.at(1)[0] = 1;
    mem.at(5)[page - 1] = 2;
    EXPECT_EQ(mem.at(1)[0] + mem.at(5)[page - 1], 3);
    EXPECT_FALSE(vram_watch_unwritten_since(vram_watch_look(), mem.at(1), 1));
}

// An armed page traps and goes on; a page the watch never armed faults as ever.
void write_where_nobody_may() {
    pages mem(2);
    pages elsewhere(1);
    vram_watch_region(mem.bytes, mem.size);
    vram_watch_look();
    mem.at(0)[0] = 1;
    mprotect(elsewhere.bytes, elsewhere.size, PROT_READ);
    *static_cast<volatile unsigned char*>(elsewhere.bytes) = 1;
}

TEST(VramWatch, AFaultThatIsNotTheWatchsStillEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(write_where_nobody_may(), "");
}

}  // namespace

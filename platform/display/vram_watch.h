// Which pages of the card's memory were left unwritten, found the way a virtual
// machine finds its guest's dirty pages: a page is made read-only, and the first write
// to it traps, makes it writable again and marks it written. A window that redraws only
// what changed then knows a still row is still without reading it: in 640x480 the
// presentation never writes the 80 black rows, and comparing them cost more than
// drawing the rest.
//
// A page written again soon after it trapped is left writable for a while, longer each
// time, so memory the show rewrites every frame costs a trap only now and then. Where
// the platform has no page protection, nothing is ever known unwritten and every row
// is compared as before. The card's memory must never be the buffer of a system call
// (a read into it would fail on an armed page instead of trapping).
#pragma once
#include <cstddef>
#include <cstdint>

// The memory to watch, page-aligned (nullptr to watch nothing). Every page of the old
// region is made writable again and forgotten; call it before that memory is freed.
void vram_watch_region(unsigned char* base, size_t size);

// One look by a reader: arms the pages due for it and returns the look's number (0 when
// nothing can be watched). A reader keeps the number of its own previous look.
uint64_t vram_watch_look();

// Whether no byte of [p, p + n) can have been written since the reader's look numbered
// `since`: every page of it armed then and not written after. False outside the region.
bool vram_watch_unwritten_since(uint64_t since, const unsigned char* p, size_t n);

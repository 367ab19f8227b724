// Syncs found by the renderer, waiting for the moment they are heard: one producer (the
// thread that renders), one consumer (the thread that fires them), no lock between them.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

#include "platform/sound/midas.h"

class midas_sync_queue {
public:
    static constexpr int64_t never = std::numeric_limits<int64_t>::max();
    static constexpr std::size_t capacity = 512;

    // Producer. False (and the sync lost) when full: the consumer has stopped firing.
    bool push(unsigned value, unsigned order, unsigned row, int64_t due);
    // Producer, under the lock that keeps it from rendering: everything queued so far is
    // stale (the song moved) and is dropped before anything else fires.
    void drop_queued();
    // Consumer: fires, in order, every sync due at or before now. Held while callback is
    // null, so syncs found before one is installed wait for it. Returns when the next
    // queued sync is due, or never.
    int64_t fire_due(int64_t now, MIDASsyncCallback callback);
    // Either side, with the other stopped.
    void clear();
    // Syncs fired so far (every call of a callback), never reset: the consumer's count.
    uint64_t fired() const { return fired_.load(std::memory_order_acquire); }

private:
    struct entry {
        unsigned value, order, row;
        int64_t due;
    };
    std::array<entry, capacity> ring_{};
    std::atomic<uint64_t> head_{0}, tail_{0};
    std::atomic<uint64_t> drop_before_{0};
    std::atomic<uint64_t> fired_{0};
};

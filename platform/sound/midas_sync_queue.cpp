/*
 * A ring between two threads whose indexes only count up and are reduced modulo capacity on
 * access. The producer fills a slot, then publishes it through head_; the consumer runs the
 * callback, then frees the slot through tail_.
 */
#include "platform/sound/midas_sync_queue.h"

bool midas_sync_queue::push(unsigned value, unsigned order, unsigned row, int64_t due) {
    const uint64_t h = head_.load(std::memory_order_relaxed);
    if (h - tail_.load(std::memory_order_acquire) >= capacity) return false;
    ring_[h % capacity] = {value, order, row, due};
    head_.store(h + 1, std::memory_order_release);
    return true;
}

void midas_sync_queue::drop_queued() { drop_before_.store(head_.load(std::memory_order_relaxed), std::memory_order_release); }

int64_t midas_sync_queue::fire_due(int64_t now, MIDASsyncCallback callback) {
    uint64_t t = tail_.load(std::memory_order_relaxed);
    const uint64_t stale = drop_before_.load(std::memory_order_acquire);
    // The producer's mark takes effect here, on the consumer's side, so a seek never moves tail_
    // itself; a mark already passed changes nothing.
    if (t < stale) tail_.store(t = stale, std::memory_order_release);
    while (t != head_.load(std::memory_order_acquire)) {
        const entry& s = ring_[t % capacity];
        if (s.due > now || !callback) return s.due;
        callback(s.value, s.order, s.row);
        fired_.fetch_add(1, std::memory_order_acq_rel);
        tail_.store(++t, std::memory_order_release);
    }
    return never;
}

void midas_sync_queue::clear() {
    const uint64_t h = head_.load();
    tail_.store(h);
    drop_before_.store(h);
}

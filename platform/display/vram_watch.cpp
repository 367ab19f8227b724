// Page protection and its trap: mprotect and a SIGSEGV handler that takes only the
// faults of armed pages and passes every other one on to whoever handled them before
// (the default action, or a sanitizer's report).
#include "platform/display/vram_watch.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define QUILLON_VRAM_WATCH 1
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

enum : uint8_t { page_writable, page_armed, page_written };

// A page that trapped rests writable for this many looks before it is armed again,
// twice as long each time it traps within its rest of being armed, up to the longest.
constexpr uint32_t first_rest = 8, longest_rest = 512;
constexpr uint32_t wheel_slots = 1024;   // more than the longest rest: no slot is shared by two dues

struct page_record {
    uint64_t armed_at = 0;   // the look that armed it
    uint32_t rest = first_rest;
};

struct watch {
    // What the trap touches: set only while no page of the region is armed.
    unsigned char* region = nullptr;
    size_t pages = 0;
    size_t page_size = 4096;
    std::unique_ptr<std::atomic<uint8_t>[]> state;
    std::unique_ptr<std::atomic<size_t>[]> written;   // pages that trapped since the last look
    std::atomic<size_t> written_count{0};
    // The looks' own: a look touches only the pages that trapped and those due.
    std::vector<page_record> records;
    std::vector<std::vector<size_t>> due;   // by look number modulo wheel_slots
    uint64_t looks = 0;

    void disarm_all();
    void arm(std::vector<size_t>& pages, uint64_t look);
};

// Made at the first use, whenever that is, and never destroyed: the trap may come
// during the exit, after destructors ran.
watch& the_watch() {
    static watch& w = *new watch;
    return w;
}

#if QUILLON_VRAM_WATCH

struct sigaction previous_action;
bool handler_tried = false, handler_ours = false;

void pass_on(int sig, siginfo_t* info, void* context) {
    if (previous_action.sa_flags & SA_SIGINFO) {
        previous_action.sa_sigaction(sig, info, context);
        return;
    }
    if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
        previous_action.sa_handler(sig);
        return;
    }
    // Returning runs the faulting instruction again, which now ends the program as the
    // fault would have without us.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(sig, &plain, nullptr);
}

void on_fault(int sig, siginfo_t* info, void* context) {
    watch& w = the_watch();
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t base = reinterpret_cast<uintptr_t>(w.region);
    if (sig == SIGSEGV && info->si_code == SEGV_ACCERR && w.region && at - base < w.pages * w.page_size) {
        const size_t page = (at - base) / w.page_size;
        uint8_t armed = page_armed;
        if (w.state[page].compare_exchange_strong(armed, page_written)) {
            w.written[w.written_count.fetch_add(1)].store(page, std::memory_order_relaxed);
            mprotect(w.region + page * w.page_size, w.page_size, PROT_READ | PROT_WRITE);
            return;   // the write is made again, now allowed
        }
        if (armed == page_written) return;   // another thread took this page's trap
    }
    pass_on(sig, info, context);
}

// Ours only if the handler really is in place: a sanitizer may keep SIGSEGV to itself.
bool install_handler() {
    if (handler_tried) return handler_ours;
    handler_tried = true;
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, &previous_action) != 0) return false;
    struct sigaction now {};
    sigaction(SIGSEGV, nullptr, &now);
    handler_ours = (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_fault;
    return handler_ours;
}

void watch::disarm_all() {
    if (region) mprotect(region, pages * page_size, PROT_READ | PROT_WRITE);
}

// Each run of neighbouring pages with one call.
void watch::arm(std::vector<size_t>& list, uint64_t look) {
    std::sort(list.begin(), list.end());
    for (size_t i = 0; i < list.size();) {
        size_t end = i + 1;
        while (end < list.size() && list[end] == list[end - 1] + 1) ++end;
        for (size_t k = i; k < end; ++k) {
            state[list[k]].store(page_armed, std::memory_order_relaxed);
            records[list[k]].armed_at = look;
        }
        if (mprotect(region + list[i] * page_size, (end - i) * page_size, PROT_READ) != 0) {
            for (size_t k = i; k < end; ++k) {   // left writable, tried again after the longest rest
                state[list[k]].store(page_writable, std::memory_order_relaxed);
                due[(look + longest_rest) % wheel_slots].push_back(list[k]);
            }
        }
        i = end;
    }
    list.clear();
}

#else

void watch::disarm_all() {}
void watch::arm(std::vector<size_t>& list, uint64_t) { list.clear(); }

#endif

}  // namespace

void vram_watch_region(unsigned char* base, size_t size) {
    watch& w = the_watch();
    w.disarm_all();
    w.region = nullptr;
    w.pages = 0;
#if QUILLON_VRAM_WATCH
    if (!base || !install_handler()) return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || reinterpret_cast<uintptr_t>(base) % static_cast<size_t>(page) != 0) return;
    w.page_size = static_cast<size_t>(page);
    const size_t pages = size / w.page_size;
    if (pages == 0) return;
    w.state = std::make_unique<std::atomic<uint8_t>[]>(pages);
    w.written = std::make_unique<std::atomic<size_t>[]>(pages);
    w.written_count.store(0);
    for (size_t p = 0; p < pages; ++p) w.state[p].store(page_writable, std::memory_order_relaxed);
    w.records.assign(pages, page_record{});
    w.due.assign(wheel_slots, {});
    for (size_t p = 0; p < pages; ++p) w.due[(w.looks + 1) % wheel_slots].push_back(p);   // armed at the next look
    w.pages = pages;
    w.region = base;
#else
    (void)base;
    (void)size;
#endif
}

uint64_t vram_watch_look() {
    watch& w = the_watch();
    if (!w.region) return 0;
    const uint64_t look = ++w.looks;
    const size_t n = w.written_count.exchange(0);
    for (size_t i = 0; i < n; ++i) {
        const size_t p = w.written[i].load(std::memory_order_relaxed);
        page_record& r = w.records[p];
        w.state[p].store(page_writable, std::memory_order_relaxed);
        r.rest = look - r.armed_at > r.rest ? first_rest : std::min(2 * r.rest, longest_rest);
        w.due[(look + r.rest) % wheel_slots].push_back(p);
    }
    w.arm(w.due[look % wheel_slots], look);
    return look;
}

bool vram_watch_unwritten_since(uint64_t since, const unsigned char* p, size_t n) {
    const watch& w = the_watch();
    const uintptr_t at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(w.region);
    if (since == 0 || n == 0 || !w.region || at < base || at - base >= w.pages * w.page_size ||
        n > w.pages * w.page_size - (at - base))
        return false;
    const size_t first = (at - base) / w.page_size, last = (at - base + n - 1) / w.page_size;
    for (size_t page = first; page <= last; ++page)
        if (w.state[page].load(std::memory_order_relaxed) != page_armed || w.records[page].armed_at > since)
            return false;
    return true;
}

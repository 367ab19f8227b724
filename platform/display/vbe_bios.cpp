// The virtual display card behind the VBE 2.0 driver: a video BIOS with functions
// 0x4F00, 0x4F01, 0x4F02, 0x4F06 and 0x00 on interrupt 0x10, the conventional memory
// its information lives in, and a linear frame buffer that DPMI 0x0800 maps.
#include "platform/display/vbe_bios.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/display/screen.h"

namespace {

void (*text_mode_listener)() = nullptr;

constexpr uint32_t oem_string_at = 0xC0000;     // C000:0000, in the video ROM area
constexpr uint32_t mode_list_at = 0xC0100;      // C000:0100
constexpr uint32_t phys_base = 0xE0000000u;     // where the card's LFB sits on the bus
// Floor for the card's memory: vbe_card_install grows it to the largest mode and rounds up to 64
// KiB, the unit controller_info reports.
constexpr uint32_t min_vram = 4u << 20;

unsigned char conventional[conventional_size];

// Starts as the default card, so an interrupt or a mapping that arrives before vbe_card_install
// has something to install.
vbe_card card = vbe_default_card();
// Whole words so the 32-bit presentations may store words.
std::unique_ptr<uint32_t[]> vram;
uint32_t vram_bytes = 0;
// What the presentations said they wrote, by blocks of video memory: the number of
// looks taken before each block was last written.
constexpr uint32_t written_block = 256;
std::vector<uint64_t> written_at;
// Not reset when a card is installed, so look numbers that callers still hold stay comparable with
// written_at.
uint64_t looks = 0;
vbe_current_mode current;
// Points into card.modes, so it has to be cleared when card is replaced. It is set and cleared
// together with current, which lets scan_line dereference it once current.graphics is true.
const vbe_card_mode* current_card_mode = nullptr;
uint32_t last_mapping = 0;
int set_mode_calls = 0;

void put16(uint32_t at, uint16_t v) {
    conventional[at] = static_cast<unsigned char>(v);
    conventional[at + 1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16p(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// Real-mode segment in the high word, offset in the low: 0xC0100 becomes 0xC0100000, that is
// C010:0000, the same byte as C000:0100.
uint32_t far_ptr(uint32_t linear) { return ((linear >> 4) << 16) | (linear & 15); }

const vbe_card_mode* find_mode(unsigned number) {
    for (const auto& m : card.modes)
        if (m.number == number) return &m;
    return nullptr;
}

int bytes_per_pixel(const vbe_card_mode& m) { return (m.bits_per_pixel + 7) / 8; }

// es:di must leave room for the whole block inside the first megabyte.
unsigned char* block_at(const rm_regs& r, uint32_t size) {
    // Only the low word of edi counts, as in real mode. The sum peaks at 0x10FFEF, so adding size
    // cannot wrap and the bound check holds.
    uint32_t at = (static_cast<uint32_t>(r.es) << 4) + (r.edi & 0xFFFF);
    if (at + size > conventional_size) return nullptr;
    return conventional + at;
}

// False means the interrupt itself failed. A VBE refusal returns true with the status in eax: 0x4F
// in the low byte for a known function, the next byte nonzero on failure.
bool controller_info(rm_regs& r) {
    unsigned char* b = block_at(r, 512);
    if (!b) return false;
    // The caller's signature has to be read before the block is cleared. Without it only the first
    // 256 bytes are touched, as an older caller may have reserved no more.
    bool vbe2 = std::memcmp(b, "VBE2", 4) == 0;
    std::memset(b, 0, vbe2 ? 512 : 256);
    std::memcpy(b, "VESA", 4);
    put16p(b + 4, card.version);
    put32(b + 6, far_ptr(oem_string_at));
    put32(b + 10, 1);   // capabilities: DAC switchable to 8 bits
    put32(b + 14, far_ptr(mode_list_at));
    // Memory is counted in 64 KiB units: 4 MiB gives 64.
    put16p(b + 18, static_cast<uint16_t>(vram_bytes >> 16));
    if (vbe2) {
        put16p(b + 20, 0x0100);
        put32(b + 22, far_ptr(oem_string_at));
        put32(b + 26, far_ptr(oem_string_at));
        put32(b + 30, far_ptr(oem_string_at));
    }
    r.eax = 0x004F;
    return true;
}

bool mode_info(rm_regs& r) {
    unsigned char* b = block_at(r, 256);
    if (!b) return false;
    // Bits 14 and 15 are request flags in a set-mode call, not part of the number, so they are
    // masked off here and in set_mode.
    const vbe_card_mode* m = find_mode(r.ecx & 0x3FFF);
    if (!m) {
        r.eax = 0x014F;
        return true;
    }
    std::memset(b, 0, 256);
    int bpp = bytes_per_pixel(*m);
    put16p(b + 0, static_cast<uint16_t>(0x1B | (m->lfb ? 0x80 : 0)));
    b[2] = 0x07;                                   // window A: exists, readable, writable
    put16p(b + 4, 64);                             // 64 KiB granularity and size
    put16p(b + 6, 64);
    put16p(b + 8, 0xA000);
    put16p(b + 16, static_cast<uint16_t>(m->width * bpp));
    put16p(b + 18, static_cast<uint16_t>(m->width));
    put16p(b + 20, static_cast<uint16_t>(m->height));
    b[22] = 8;
    b[23] = 16;
    b[24] = 1;
    b[25] = static_cast<unsigned char>(m->bits_per_pixel);
    b[26] = 1;
    b[27] = 6;                                     // direct colour
    // Image pages beyond the first. 320x200 at 32 bits takes 256000 bytes, 4 MiB holds 16 of them,
    // so 15 is stored; the floor of 1 keeps the subtraction from wrapping.
    b[29] = static_cast<unsigned char>(std::max<uint32_t>(1, vram_bytes / (m->width * m->height * bpp)) - 1);
    b[30] = 1;
    b[31] = static_cast<unsigned char>(m->red_size);
    // Channels are packed from bit 0 as blue, green, red, so each position is the sum of the sizes
    // below it. For 5-6-5, green sits at 5 and red at 11.
    b[32] = static_cast<unsigned char>(m->green_size + m->blue_size);
    b[33] = static_cast<unsigned char>(m->green_size);
    b[34] = static_cast<unsigned char>(m->blue_size);
    b[35] = static_cast<unsigned char>(m->blue_size);
    b[36] = 0;
    int used = m->red_size + m->green_size + m->blue_size;
    // Padding above red: one bit at position 15 for 5-5-5, eight at 24 for a 32-bit mode, none for
    // 24-bit or 5-6-5.
    b[37] = static_cast<unsigned char>(m->bits_per_pixel - used);
    b[38] = static_cast<unsigned char>(used);
    if (m->lfb) put32(b + 40, phys_base);
    put16p(b + 48, 0);
    r.eax = 0x004F;
    return true;
}

// Stamps each block the half-open range touches, partly covered ones included: bytes 1280 to 2560
// stamp blocks 5 to 9. The end is clamped first, so the fill stays inside written_at.
void mark_written(uint32_t from, uint32_t to) {   // byte offsets into video memory
    to = std::min(to, vram_bytes);
    if (from >= to) return;
    std::fill(written_at.begin() + from / written_block, written_at.begin() + (to - 1) / written_block + 1, looks);
}

// A refused mode returns before anything is changed, so the previous mode stays on screen with its
// memory intact.
bool set_mode(rm_regs& r) {
    unsigned bx = r.ebx & 0xFFFF;
    const vbe_card_mode* m = find_mode(bx & 0x3FFF);
    bool want_lfb = bx & 0x4000;
    if (!m || (want_lfb && !m->lfb)) {
        r.eax = 0x014F;
        return true;
    }
    // Bit 15 asks for the memory to be kept; otherwise the whole of it is cleared, not just the
    // visible part.
    if (!(bx & 0x8000)) std::memset(vram.get(), 0, vram_bytes);
    mark_written(0, vram_bytes);   // cleared, or to be read in another format
    current_card_mode = m;
    current.graphics = true;
    current.width = m->width;
    current.height = m->height;
    current.bits_per_pixel = m->bits_per_pixel;
    current.red_size = m->red_size;
    current.green_size = m->green_size;
    current.blue_size = m->blue_size;
    // Rows are packed again, which undoes a longer line set earlier through scan_line.
    current.bytes_per_line = m->width * bytes_per_pixel(*m);
    current.memory = reinterpret_cast<const unsigned char*>(vram.get());
    ++set_mode_calls;
    // Comes last because the screen is handed current, which must already describe the new mode
    // and its memory.
    screen_show(current);
    r.eax = 0x004F;
    return true;
}

bool scan_line(rm_regs& r) {
    if (!current.graphics || (r.ebx & 0xFF) != 0) {
        r.eax = 0x014F;
        return true;
    }
    int bpp = bytes_per_pixel(*current_card_mode);
    // At most 65535 pixels, so with 4 bytes each and 2048 rows the size check below stays within
    // 32 bits.
    uint32_t pixels = r.ecx & 0xFFFF;
    // The card cannot make a line shorter than the screen or longer than its memory.
    if (pixels < static_cast<uint32_t>(current.width) || pixels * bpp * current.height > vram_bytes) {
        r.eax = 0x024F;
        return true;
    }
    current.bytes_per_line = static_cast<int>(pixels) * bpp;
    mark_written(0, vram_bytes);   // every row now starts elsewhere
    // Reports what was set: for 320x200 at 32 bits with 4 MiB, asking for 400 pixels gives 1600
    // bytes per line and 2621 whole lines.
    r.ebx = static_cast<uint32_t>(current.bytes_per_line);
    r.ecx = pixels;
    r.edx = vram_bytes / current.bytes_per_line;
    r.eax = 0x004F;
    return true;
}

// Only mode 3 has an effect; other numbers are accepted and ignored. Bit 7 of the mode byte is
// masked off, so 0x83 also means mode 3.
bool bios_set_mode(rm_regs& r) {
    unsigned mode = r.eax & 0x7F;
    if (mode == 3) {
        // Reset before the screen and the listener are called, so either of them asking
        // vbe_current already sees text mode.
        current = vbe_current_mode{};
        current_card_mode = nullptr;
        screen_hide();
        if (text_mode_listener) text_mode_listener();
    }
    return true;
}

}  // namespace

vbe_card vbe_default_card() {
    vbe_card c;
    std::string error;
    // The error can go unread since this fixed list parses; its modes get the numbers 0x140 to
    // 0x144.
    vbe_parse_modes("320x200x32,320x200x24,320x200x16,320x200x15,640x480x32", c.modes, error);
    return c;
}

namespace {

// The list the card reports is a fixed area of the video ROM.
constexpr std::size_t max_card_modes = 64;

// A decimal number from 1 to max at s[pos..], advancing pos; no sign, no wrap.
bool parse_size(const std::string& s, size_t& pos, int max, int& out) {
    // Six digits at most are consumed, so v cannot overflow; a seventh makes the number invalid.
    // On failure pos may already have moved, so the caller has to give up on the item.
    const size_t start = pos;
    long v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 6) v = v * 10 + (s[pos++] - '0');
    if (pos == start || (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') || v < 1 || v > max) return false;
    out = static_cast<int>(v);
    return true;
}

bool parse_mode(const std::string& item, int& w, int& h, int& bpp, bool& nolfb) {
    size_t pos = 0;
    // The order of the tests matters: the bound is checked before item[pos++] reads and skips the
    // separator.
    if (!parse_size(item, pos, 2048, w) || pos >= item.size() || item[pos++] != 'x') return false;
    if (!parse_size(item, pos, 2048, h) || pos >= item.size() || item[pos++] != 'x') return false;
    if (!parse_size(item, pos, 32, bpp) || (bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32)) return false;
    nolfb = item.compare(pos, std::string::npos, ":nolfb") == 0;
    return pos == item.size() || nolfb;
}

}  // namespace

// On failure modes holds the entries parsed before the bad one, so callers should use it only when
// true is returned. Repeated modes are kept, each under its own number.
bool vbe_parse_modes(const std::string& list, std::vector<vbe_card_mode>& modes, std::string& error) {
    modes.clear();
    if (list == "none") return true;
    size_t start = 0;
    // With <= an empty list or a trailing comma still yields one empty item, which is rejected as
    // a bad mode. After a proper last item start is size + 1 and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        int w = 0, h = 0, bpp = 0;
        bool nolfb = false;
        if (!parse_mode(item, w, h, bpp, nolfb)) {
            error = "bad mode '" + item + "' (WxHxBPP with BPP 15, 16, 24 or 32, sizes up to 2048, optional :nolfb)";
            return false;
        }
        // Mode numbers run from 0x140 in list order.
        if (modes.size() == max_card_modes) {
            error = "more than " + std::to_string(max_card_modes) + " modes";
            return false;
        }
        vbe_card_mode m{};
        m.number = static_cast<uint16_t>(0x140 + modes.size());
        m.width = w;
        m.height = h;
        // 15-bit modes are stored as 16 bits per pixel; from here on only green_size, 5 against 6,
        // tells the two apart.
        m.bits_per_pixel = bpp == 15 ? 16 : bpp;
        m.red_size = bpp == 15 || bpp == 16 ? 5 : 8;
        m.green_size = bpp == 15 ? 5 : bpp == 16 ? 6 : 8;
        m.blue_size = bpp == 15 || bpp == 16 ? 5 : 8;
        m.lfb = !nolfb;
        modes.push_back(m);
        start = end + 1;
    }
    return true;
}

// Replaces the card and frees the old frame buffer, so addresses given out by dpmi_map_physical
// and the memory pointer of an earlier mode become invalid.
void vbe_card_install(const vbe_card& c) {
    card = c;
    uint32_t need = min_vram;
    for (const auto& m : card.modes)
        need = std::max<uint32_t>(need, static_cast<uint32_t>(m.width * m.height * bytes_per_pixel(m)));
    // A multiple of 64 KiB also divides evenly into 32-bit words and written blocks, so neither
    // array below falls short.
    vram_bytes = (need + 0xFFFF) & ~0xFFFFu;
    vram.reset();
    vram.reset(new (std::nothrow) uint32_t[vram_bytes / 4]);
    if (!vram) {
        std::fputs("quillon: no memory for the video card\n", stderr);
        std::exit(1);
    }
    std::memset(vram.get(), 0, vram_bytes);
    // Stamped with the current look count, so any look taken on the previous card finds the new
    // memory written.
    written_at.assign(vram_bytes / written_block, looks);
    std::memset(conventional, 0, sizeof conventional);
    const char oem[] = "Quillon virtual VBE card";
    std::memcpy(conventional + oem_string_at, oem, sizeof oem);
    uint32_t at = mode_list_at;
    for (const auto& m : card.modes) {
        put16(at, m.number);
        at += 2;
    }
    put16(at, 0xFFFF);
    current = vbe_current_mode{};
    current_card_mode = nullptr;
    last_mapping = 0;
    set_mode_calls = 0;
}

unsigned char* dpmi_conventional_memory() { return conventional; }

// A set bit in card.failing makes its function return false with the registers untouched. Other
// interrupt 0x10 functions succeed without doing anything.
bool dpmi_real_mode_int(int intno, rm_regs& r) {
    if (!vram) vbe_card_install(card);
    if (intno != 0x10) return false;
    unsigned ax = r.eax & 0xFFFF;
    switch (ax) {
        case 0x4F00: return !(card.failing & fail_controller_info) && controller_info(r);
        case 0x4F01: return !(card.failing & fail_mode_info) && mode_info(r);
        case 0x4F02: return !(card.failing & fail_set_mode) && set_mode(r);
        case 0x4F06: return !(card.failing & fail_scan_line) && scan_line(r);
        default: break;
    }
    if ((ax >> 8) == 0x00) return !(card.failing & fail_bios_set_mode) && bios_set_mode(r);
    if ((ax >> 8) == 0x4F) r.eax = 0x014F;   // VBE function not supported
    return true;
}

bool dpmi_map_physical(uint32_t physical, uint32_t size, uintptr_t& linear) {
    if (!vram) vbe_card_install(card);
    if (card.failing & fail_mapping) return false;
    // Comparing with what remains after the offset avoids a sum that could wrap. With 4 MiB,
    // offset 0x3FF000 takes a size of 0x1000 but not 0x1001.
    if (size == 0 || physical < phys_base || physical - phys_base > vram_bytes ||
        size > vram_bytes - (physical - phys_base))
        return false;
    last_mapping = size;
    linear = reinterpret_cast<uintptr_t>(vram.get()) + (physical - phys_base);
    return true;
}

// A reference to the live state: a later mode set or line length change shows through it.
const vbe_current_mode& vbe_current() { return current; }
uint32_t vbe_last_mapping_size() { return last_mapping; }
int vbe_set_mode_calls() { return set_mode_calls; }

void vbe_on_text_mode(void (*listener)()) { text_mode_listener = listener; }

void vbe_rows_written(int first, int count) {
    if (!current.graphics || count <= 0 || first >= current.height) return;
    // 64-bit arithmetic keeps first + count from overflowing. Rows off the screen are clipped:
    // first -3 with count 5 marks rows 0 and 1.
    const int64_t from = std::max(first, 0), to = std::min<int64_t>(int64_t{first} + count, current.height);
    if (from >= to) return;
    mark_written(static_cast<uint32_t>(from * current.bytes_per_line), static_cast<uint32_t>(to * current.bytes_per_line));
}

// Take the look before reading the memory. Writes after look 5 are stamped 5 and count as newer,
// earlier ones carry 4 or less. Zero is not returned, so it can stand for no look yet.
uint64_t vbe_memory_look() { return ++looks; }

// True only if no block under the range was stamped since that look; a write to neighbouring bytes
// of a shared block also gives false. Only writes reported through mark_written are known here.
bool vbe_memory_unwritten_since(uint64_t since, const unsigned char* p, std::size_t n) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(vram.get()), at = reinterpret_cast<uintptr_t>(p);
    // Without a look, or for a range not wholly inside video memory, the answer is false, so the
    // caller compares the bytes itself.
    if (since == 0 || n == 0 || !base || at < base || n > vram_bytes || at - base > vram_bytes - n) return false;
    const std::size_t from = (at - base) / written_block, to = (at - base + n - 1) / written_block;
    for (std::size_t b = from; b <= to; ++b)
        if (written_at[b] >= since) return false;
    return true;
}

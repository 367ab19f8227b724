// The virtual display card: plays the role of the video BIOS with its VBE 2.0 functions
// and of the DPMI host (real-mode interrupts, conventional memory, physical mapping).
// The display driver in video/ talks to it exactly as it would to the real thing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Registers of a real-mode interrupt call (DPMI 0x0300). Only the fields the video BIOS
// uses are kept.
struct rm_regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    uint16_t es = 0, ds = 0;
};

// DPMI 0x0300: simulate a real-mode interrupt. False when the call itself fails (the
// BIOS's own status in AX is a separate matter).
bool dpmi_real_mode_int(int intno, rm_regs& regs);

// DPMI 0x0800: map a physical range; false when it cannot be mapped.
bool dpmi_map_physical(uint32_t physical, uint32_t size, uintptr_t& linear);

// The first megabyte as the real-mode side sees it, and a transfer buffer inside it
// for the information blocks.
constexpr uint32_t conventional_size = 0x100000;
unsigned char* dpmi_conventional_memory();
constexpr uint32_t dpmi_transfer_buffer = 0x90000;   // segment 0x9000, offset 0, 512 bytes

// --- Configuration of the card (our own; tests and --vbe-modes/--vbe-version use it) ---

struct vbe_card_mode {
    uint16_t number;
    int width, height, bits_per_pixel;
    int red_size, green_size, blue_size;   // component mask sizes
    bool lfb;
};

// Calls that can be made to fail, for the error paths.
enum vbe_failure : unsigned {
    fail_controller_info = 1u << 0,   // 0x4F00
    fail_mode_info = 1u << 1,         // 0x4F01
    fail_set_mode = 1u << 2,          // 0x4F02
    fail_scan_line = 1u << 3,         // 0x4F06
    fail_bios_set_mode = 1u << 4,     // 0x00
    fail_mapping = 1u << 5,           // DPMI 0x0800
};

struct vbe_card {
    uint16_t version = 0x0200;
    std::vector<vbe_card_mode> modes;
    unsigned failing = 0;   // vbe_failure bits
};

vbe_card vbe_default_card();
// Parses "320x200x24,640x480x32:nolfb" (or "none" for an empty list) into modes;
// false with a message in error on a bad entry.
bool vbe_parse_modes(const std::string& list, std::vector<vbe_card_mode>& modes, std::string& error);
void vbe_card_install(const vbe_card& card);

// What the card is doing now (the screen and the screenshots read it).
struct vbe_current_mode {
    bool graphics = false;         // false: 80x25 text
    int width = 0, height = 0, bits_per_pixel = 0;
    int red_size = 0, green_size = 0, blue_size = 0;
    int bytes_per_line = 0;        // logical scan line in bytes
    const unsigned char* memory = nullptr;   // start of the frame buffer
};
const vbe_current_mode& vbe_current();
// Which video memory was written, as the presentations say at each presentation (a
// mode set writes all of it): a window that redraws only what changed then knows a
// still row is still without reading it (in 640x480 the 80 black rows never change).
void vbe_rows_written(int first, int count);   // rows [first, first + count) of the mode
// One look by a reader; returns its number. A reader keeps the number of its previous look.
uint64_t vbe_memory_look();
// Whether no byte of [p, p + n) was said written since the reader's look numbered
// `since`. False for since 0 (no look yet) and outside the card's memory.
bool vbe_memory_unwritten_since(uint64_t since, const unsigned char* p, std::size_t n);

// Called when the card returns to text mode, after the window has gone (the terminal's
// text comes next); null for nobody.
void vbe_on_text_mode(void (*listener)());
uint32_t vbe_last_mapping_size();   // size of the last physical mapping made (0 if none)
int vbe_set_mode_calls();           // graphics modes set so far

// The display driver: finds, maps and sets a true-colour mode with a linear frame
// buffer through VBE 2.0, called as real-mode interrupts through the DPMI host.
#include "video/vesa.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display/vbe_bios.h"

// Picks a display mode by size and depth, maps its linear frame buffer and switches the card to
// it. Queries pass through one DPMI transfer buffer and are copied into the two global blocks, so
// a later query replaces what an earlier one left. findvesamode yields a mode number for
// vbesetmode, which checks it against the card's list again before setting LBAddress. Failures end
// in vesaerror, which returns to text mode and exits the program.
vbe_info_block VbeInfoBlock;
mode_info_block ModeInfoBlock;
uintptr_t LBAddress = 0;

namespace {

bool in_error = false;   // the error routine's own switch to text mode must not recurse

void int10(rm_regs& r) {
    if (!dpmi_real_mode_int(0x10, r)) vesaerror(5);
}

rm_regs with_transfer_buffer(uint32_t ax) {
    rm_regs r;
    r.eax = ax;
    // Splits the buffer's linear address into a real-mode pair: 0x12345 becomes segment 0x1234,
    // offset 5.
    r.es = static_cast<uint16_t>(dpmi_transfer_buffer >> 4);
    r.edi = dpmi_transfer_buffer & 15;
    return r;
}

// The mode list lives in the card's memory; a list that runs off the first megabyte
// ends there, as if terminated.
uint16_t mode_list_entry(uint32_t list, uint32_t i) {
    uint32_t at = list + 2 * i;
    if (at + 1 >= conventional_size) return 0xFFFF;
    const unsigned char* m = dpmi_conventional_memory();
    return static_cast<uint16_t>(m[at] | (m[at + 1] << 8));
}

uint32_t mode_list_address() {
    uint32_t p = VbeInfoBlock.VideoModePtr;
    // Segment times 16 plus offset: 0xC0001234 gives 0xC1234.
    return (p >> 16) * 16 + (p & 0xFFFF);
}

// Controller check shared by getmodelist and vbesetmode.
uint32_t checked_mode_list() {
    getvbeinfoblock();
    if (VbeInfoBlock.VESAVersion != 0x0200 && VbeInfoBlock.VESAVersion != 0x0300) vesaerror(2);
    uint32_t list = mode_list_address();
    if (mode_list_entry(list, 0) == 0xFFFF) vesaerror(4);
    return list;
}

}  // namespace

void getvbeinfoblock() {
    unsigned char* tb = dpmi_conventional_memory() + dpmi_transfer_buffer;
    // Fields the BIOS leaves unwritten then read as zero, not as remains of the previous query.
    std::memset(tb, 0, sizeof VbeInfoBlock);
    std::memcpy(tb, "VBE2", 4);
    rm_regs r = with_transfer_buffer(0x4F00);
    int10(r);
    std::memcpy(&VbeInfoBlock, tb, sizeof VbeInfoBlock);
}

void getmodeinfoblock(int mode) {
    unsigned char* tb = dpmi_conventional_memory() + dpmi_transfer_buffer;
    std::memset(tb, 0, sizeof ModeInfoBlock);
    rm_regs r = with_transfer_buffer(0x4F01);
    r.ecx = static_cast<uint32_t>(mode) & 0xFFFF;
    int10(r);
    std::memcpy(&ModeInfoBlock, tb, sizeof ModeInfoBlock);
}

// Counts up to the terminator, then copies that many entries. The caller owns the array and must
// free it; the terminator is not included, so count is the only bound.
unsigned short* getmodelist(unsigned* count) {
    uint32_t list = checked_mode_list();
    unsigned n = 0;
    while (mode_list_entry(list, n) != 0xFFFF) ++n;
    auto* modes = static_cast<unsigned short*>(std::malloc(2 * n));
    if (!modes) vesaerror(5);
    for (unsigned i = 0; i < n; ++i) modes[i] = mode_list_entry(list, i);
    *count = n;
    return modes;
}

// Returns the first listed mode that matches, or -1. On a match ModeInfoBlock still describes that
// mode.
int findvesamode(int xres, int yres, int bpp) {
    unsigned count = 0;
    unsigned short* modes = getmodelist(&count);
    signed char want = static_cast<signed char>(bpp);
    int found = -1;
    for (unsigned i = 0; i < count; ++i) {
        getmodeinfoblock(modes[i]);
        // 15 and 16 bit modes can both report 16 bits per pixel, so the colour masks decide: 5+5+5
        // is 15, 5+6+5 is 16.
        int depth = (want == 15 || want == 16)
                        ? ModeInfoBlock.RedMaskSize + ModeInfoBlock.GreenMaskSize + ModeInfoBlock.BlueMaskSize
                        : ModeInfoBlock.BitsPerPixel;
        if (ModeInfoBlock.XResolution == xres && ModeInfoBlock.YResolution == yres &&
            (ModeInfoBlock.ModeAttributes & 0x80) && depth == want) {
            found = modes[i];
            break;
        }
    }
    std::free(modes);
    return found;
}

int vbesetmode(int mode) {
    // Lets an unsuccessful findvesamode result be passed straight in; other failures do not
    // return.
    if (mode == -1) return -1;
    uint32_t list = checked_mode_list();
    for (uint32_t i = 0;; ++i) {
        uint16_t entry = mode_list_entry(list, i);
        if (entry == mode) break;
        if (entry == 0xFFFF) vesaerror(3);
    }
    getmodeinfoblock(mode);
    // Bytes to map: 640 x 480 at 32 bits is 640 * 480 * 4 = 1228800.
    uint32_t size = static_cast<uint32_t>(ModeInfoBlock.XResolution) * ModeInfoBlock.YResolution *
                    (ModeInfoBlock.BitsPerPixel / 8);
    uintptr_t linear = 0;
    if (!dpmi_map_physical(ModeInfoBlock.PhysBasePtr, size, linear)) vesaerror(1);
    LBAddress = linear;
    rm_regs r;
    r.eax = 0x4F02;
    // Bit 14 requests the linear frame buffer instead of the banked window: 0x112 is sent as
    // 0x4112.
    r.ebx = static_cast<uint32_t>(mode | 0x4000);
    int10(r);
    setlogicalscanline(ModeInfoBlock.XResolution);
    return 1;
}

void setlogicalscanline(int length) {
    rm_regs r;
    r.eax = 0x4F06;
    r.ebx = 0;
    r.ecx = static_cast<uint32_t>(length) & 0xFFFF;
    int10(r);
}

void biosvbesetmode(int mode) {
    rm_regs r;
    r.eax = static_cast<uint32_t>(mode) & 0xFF;
    if (!dpmi_real_mode_int(0x10, r) && !in_error) vesaerror(5);
}

void vesaerror(int code) {
    // Must precede the mode switch, or a failing interrupt there would call back into this routine
    // endlessly.
    in_error = true;
    biosvbesetmode(3);
    std::printf("-- Vesa 2.0 Error:\n");
    switch (code) {
        case 1: std::printf(" * Address mapping failed\n"); break;
        case 2: std::printf(" * Vesa 2 required\n"); break;
        case 3: std::printf(" * Vesa Mode not supported\n"); break;
        case 4: std::printf(" * Vesa 'Stub' implementation found\n"); break;
        case 5: std::printf(" * __Dpmi_Int failed\n"); break;
        default: break;
    }
    std::exit(1);
}

// Display mode selection over the VBE 2.0 interface.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// VBE 2.0 controller information block, as published (512 bytes).
struct vbe_info_block {
    char VESASignature[4];        // "VBE2" on the query asks for the VBE 2.0 form
    uint16_t VESAVersion;         // BCD-style: 0x0200 for 2.0
    uint32_t OemStringPtr;
    uint8_t Capabilities[4];
    uint32_t VideoModePtr;        // real-mode far pointer: segment high, offset low
    uint16_t TotalMemory;         // 64 KiB blocks
    uint16_t OemSoftwareRev;
    uint32_t OemVendorNamePtr;
    uint32_t OemProductNamePtr;
    uint32_t OemProductRevPtr;
    uint8_t Reserved[222];
    uint8_t OemData[256];
};

// VBE 2.0 mode information block, as published (256 bytes).
struct mode_info_block {
    uint16_t ModeAttributes;      // bit 7: linear frame buffer available
    uint8_t WinAAttributes;
    uint8_t WinBAttributes;
    uint16_t WinGranularity;
    uint16_t WinSize;
    uint16_t WinASegment;
    uint16_t WinBSegment;
    uint32_t WinFuncPtr;
    uint16_t BytesPerScanLine;
    uint16_t XResolution;
    uint16_t YResolution;
    uint8_t XCharSize;
    uint8_t YCharSize;
    uint8_t NumberOfPlanes;
    uint8_t BitsPerPixel;
    uint8_t NumberOfBanks;
    uint8_t MemoryModel;
    uint8_t BankSize;
    uint8_t NumberOfImagePages;
    uint8_t Reserved_page;
    uint8_t RedMaskSize;
    uint8_t RedMaskPos;
    uint8_t GreenMaskSize;
    uint8_t GreenMaskPos;
    uint8_t BlueMaskSize;
    uint8_t BlueMaskPos;
    uint8_t ReservedMaskSize;
    uint8_t ReservedMaskPos;
    uint8_t DirectColorModeInfo;
    uint32_t PhysBasePtr;         // physical address of the linear frame buffer
    uint32_t OffScreenMemOffset;
    uint16_t OffScreenMemSize;
    uint8_t Reserved[206];
};
#pragma pack(pop)
static_assert(sizeof(vbe_info_block) == 512);
static_assert(sizeof(mode_info_block) == 256);

extern vbe_info_block VbeInfoBlock;     // overwritten by every controller query
extern mode_info_block ModeInfoBlock;   // overwritten by every mode query
extern uintptr_t LBAddress;   // where the mapped frame buffer of the current mode is reached

int findvesamode(int xres, int yres, int bpp);
int vbesetmode(int mode);
void setlogicalscanline(int length);
void biosvbesetmode(int mode);
[[noreturn]] void vesaerror(int code);
unsigned short* getmodelist(unsigned* count);
void getvbeinfoblock();
void getmodeinfoblock(int mode);

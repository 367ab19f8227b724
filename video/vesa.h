// Display mode selection over the VBE 2.0 interface.
#pragma once
#include <cstdint>

extern uintptr_t LBAddress;   // where the mapped frame buffer of the current mode is reached

int findvesamode(int xres, int yres, int bpp);
int vbesetmode(int mode);
void setlogicalscanline(int length);
void biosvbesetmode(int mode);
[[noreturn]] void vesaerror(int code);
unsigned short* getmodelist(unsigned* count);
void getvbeinfoblock();
void getmodeinfoblock(int mode);

// Planar frames and their presentation. A planar frame is 320x200 pixels as three
// 64000-byte planes (red, green, blue); the frame block holds four of them.
#pragma once
#include <cstddef>

constexpr int frame_plane = 64000;     // bytes in one colour plane
constexpr int frame_bytes = 192000;    // one planar frame
constexpr int frame_block_bytes = 768000;

extern void (*blit)();          // presents vesabuffer; averages four frames in 320x200x32
extern void (*blitnoblur)();    // presents vesabuffer alone
extern unsigned char* vesabuf[4];
extern unsigned char* vesabuffer;
extern int vesaindex;
extern unsigned char* vesamem;  // the mapped linear frame buffer

// Presentation routines, one per mode (they bracket the copy with the platform's
// video-memory access operations).
void nblit32();
void nblit32noblur();
void nblit24noblur();
void nblit32sux();

// The conversions the first three call.
void blit32();
void blit32noblur();
void blit24noblur();

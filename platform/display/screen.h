// The window that shows the virtual card's video memory (SDL2). Headless runs have none.
#pragma once
#include "platform/display/vbe_bios.h"

void screen_init();                             // opens the (hidden) window unless headless
void screen_show(const vbe_current_mode& mode); // a graphics mode was set: show the window
void screen_hide();                             // text mode: no window, text in the terminal
// A show frame: handles events and shows video memory, unless the display paces the
// show (vsync) and no refresh falls within this frame's turn. True when shown.
bool screen_present(const vbe_current_mode& mode);
// A finished frame, drawn into the window ahead of its turn; the present at its turn
// then only sends it.
void screen_draw_ahead(const vbe_current_mode& mode);
void screen_redraw(const vbe_current_mode& mode);    // handles events, shows video memory
void screen_pump_events();
bool screen_take_key();                         // a key was pressed in the window since last asked
void screen_shutdown();
void screen_set_title(const char* title);
bool screen_fullscreen();                       // the window is full screen now
void screen_idle(const vbe_current_mode& mode); // paused: wait a little for events, redraw

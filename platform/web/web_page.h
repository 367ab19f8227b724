// The page's side of the browser build (quillon_page.js): the canvas, the audio queue
// and the keys, called from C++. None of it is used by headless runs.
#pragma once
#include <cstddef>
#include <cstdint>

bool web_page_present();   // false under node: there is no page, runs are headless

void web_page_show(int width, int height);   // a graphics mode: the canvas at this size
void web_page_hide();                        // text mode: the console panel only
// A frame at its turn waits on the page for the next web_page_wait_until, which puts it
// on the canvas at the browser's refresh that falls within its turn; else it is shown now.
void web_page_draw(const unsigned char* rgba, int width, int height, bool at_its_turn);
// Sleeps until the browser's first refresh at which the clock has reached due_ms of show
// time; returns after one yield when the clock is already past it (or due_ms is 0).
void web_page_wait_until(double due_ms);
void web_page_sleep(double ms);   // yields to the browser for about ms
// The next key pressed in the page, in the order of player_key (platform/program/controls.h);
// -1 when there is none.
int web_page_take_key();
void web_page_title(const char* title);

int web_page_audio_rate();
void web_page_audio_start();
void web_page_audio_stop();
void web_page_audio_pause(bool paused);   // the queue holds still and the clock with it
void web_page_audio_volume(int volume);   // 0..100 as heard (squared); recordings keep 100
void web_page_audio(const int16_t* samples, std::size_t frames);
double web_page_audio_clock();   // frames heard since web_page_audio_start
void web_page_cue(unsigned value, uint64_t presented, double frame);

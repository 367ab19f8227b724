// The calls into the page's glue (Module.page, set up by quillon_page.js).
#include "platform/web/web_page.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, js_page_present, (), { return Module.page ? 1 : 0; });
EM_JS(void, js_page_show, (int w, int h), { Module.page.show(w, h); });
EM_JS(void, js_page_hide, (), { Module.page.hide(); });
// Passes a view onto the C++ heap, not a copy: four bytes per pixel, so 320x200 spans 256000 bytes
// from rgba. Whatever is later written to that buffer shows through the view.
EM_JS(void, js_page_draw, (const unsigned char* rgba, int w, int h, int at_its_turn), {
    Module.page.draw(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, at_its_turn !== 0);
});
// The await suspends the C++ stack until the promise settles, so to the caller this is an ordinary
// blocking call while the browser goes on running.
EM_ASYNC_JS(void, js_page_wait_until, (double due_ms), { await Module.page.waitUntil(due_ms); });
EM_ASYNC_JS(void, js_page_sleep, (double ms), { await new Promise((resolve) => setTimeout(resolve, ms)); });
EM_JS(int, js_page_take_key, (), { return Module.page.takeKey(); });
// UTF8ToString builds a JavaScript string during the call, so title need not outlive it.
EM_JS(void, js_page_title, (const char* title), { Module.page.title(UTF8ToString(title)); });
EM_JS(void, js_page_audio_pause, (int paused), { Module.page.audioPause(paused !== 0); });
EM_JS(int, js_page_audio_rate, (), { return Module.page.audioRate(); });
EM_JS(void, js_page_audio_start, (), { Module.page.audioStart(); });
EM_JS(void, js_page_audio_stop, (), { Module.page.audioStop(); });
// HEAP16 is indexed in 16-bit units, hence the halved address: byte 4096 is index 2048. A frame is
// two samples, so 256 frames take 512 entries. slice copies them, which lets page_frame refill its
// scratch buffer straight after each call.
EM_JS(void, js_page_audio, (const int16_t* samples, int frames), {
    Module.page.audio(HEAP16.slice(samples >> 1, (samples >> 1) + 2 * frames));
});
EM_JS(void, js_page_audio_volume, (int volume), { Module.page.audioVolume(volume); });
EM_JS(double, js_page_audio_clock, (), { return Module.page.audioClock(); });
EM_JS(void, js_page_cue, (unsigned value, double presented, double frame), {
    Module.page.cue(value, presented, frame);
});
// clang-format on

bool web_page_present() { return js_page_present() != 0; }
void web_page_show(int width, int height) { js_page_show(width, height); }
void web_page_hide() { js_page_hide(); }
void web_page_draw(const unsigned char* rgba, int width, int height, bool at_its_turn) {
    js_page_draw(rgba, width, height, at_its_turn ? 1 : 0);
}
void web_page_wait_until(double due_ms) { js_page_wait_until(due_ms); }
void web_page_sleep(double ms) { js_page_sleep(ms); }
int web_page_take_key() { return js_page_take_key(); }
void web_page_title(const char* title) { js_page_title(title); }
void web_page_audio_pause(bool paused) { js_page_audio_pause(paused ? 1 : 0); }
int web_page_audio_rate() { return js_page_audio_rate(); }
void web_page_audio_start() { js_page_audio_start(); }
void web_page_audio_stop() { js_page_audio_stop(); }
void web_page_audio(const int16_t* samples, std::size_t frames) { js_page_audio(samples, static_cast<int>(frames)); }
void web_page_audio_volume(int volume) { js_page_audio_volume(volume); }
double web_page_audio_clock() { return js_page_audio_clock(); }
// The frame counter crosses as a double, which JavaScript holds as a plain number; whole counts
// stay exact up to 2^53.
void web_page_cue(unsigned value, uint64_t presented, double frame) {
    js_page_cue(value, static_cast<double>(presented), frame);
}

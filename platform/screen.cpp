// The screen: an SDL2 window that shows the virtual card's video memory as it is, in
// the mode's own pixel format. 320x200 is stretched to 4:3 as on a CRT unless square
// pixels are asked for; the picture is letterboxed in whatever size the window has.
#include "platform/screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/options.h"
#include "platform/shutdown.h"

namespace {

// Puts the video card's memory on the desktop through one SDL window, renderer and streaming
// texture, held here as shared state. screen_init comes first and leaves the window hidden;
// screen_show fits the texture to the mode, reveals the window and draws, and screen_present then
// redraws for later frames. Input is handled in screen_pump_events, which both presenting and key
// queries run. In a headless run the window and renderer stay null, so showing and presenting
// return early.
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
// Shape of the current texture, compared in screen_show to tell when a mode change needs a new
// one.
int texture_w = 0, texture_h = 0, texture_bpp = 0, texture_green = 0;
bool key_pressed = false;

// SDL names packed formats by value, not byte order, so RGB888 means B, G, R, unused in
// little-endian memory. Green's width tells 5-6-5 from 5-5-5.
Uint32 sdl_format(const vbe_current_mode& m) {
    switch (m.bits_per_pixel) {
        case 32: return SDL_PIXELFORMAT_RGB888;   // bytes B, G, R, unused
        case 24: return SDL_PIXELFORMAT_BGR24;    // bytes B, G, R
        default: return m.green_size == 6 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
    }
}

void toggle_fullscreen() {
    bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

// The picture's shape on a monitor: 200-line modes were shown 4:3 on a CRT.
void display_shape(const vbe_current_mode& m, int& w, int& h) {
    w = m.width;
    h = m.height;
    // The test picks 8:5 modes without division: 320x200 gives 1600 on both sides and becomes
    // 320x240, while 640x480 (3200 against 3840) is left alone.
    if (g_options.aspect == aspect_mode::crt && m.width * 5 == m.height * 8) h = m.height * 6 / 5;
}

}  // namespace

void screen_init() {
    if (g_options.headless) return;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "quillon: cannot open a window: %s\n(--headless runs without one)\n", SDL_GetError());
        std::exit(1);
    }
    // The largest whole multiple of 320x240 that leaves some of the desktop free.
    int k = 2;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // On a usable 1920x1080 desktop this is min(5, 4) = 4, a 1280x960 window. The floor of 1
        // keeps a tiny desktop from giving a window of size zero.
        k = std::max(1, std::min(usable.w * 9 / 10 / 320, usable.h * 9 / 10 / 240));
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (g_options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Quillon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * k, 240 * k, flags);
    if (window) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!window || !renderer) {
        std::fprintf(stderr, "quillon: cannot open a window: %s\n(--headless runs without one)\n", SDL_GetError());
        std::exit(1);
    }
    SDL_SetWindowMinimumSize(window, 320, 200);
    if (g_options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    SDL_DisableScreenSaver();
}

void screen_show(const vbe_current_mode& m) {
    if (!renderer) return;
    // Green size is compared too, since two modes of equal size and depth can still differ in
    // pixel layout.
    if (!texture || texture_w != m.width || texture_h != m.height || texture_bpp != m.bits_per_pixel ||
        texture_green != m.green_size) {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, sdl_format(m), SDL_TEXTUREACCESS_STREAMING, m.width, m.height);
        if (!texture) {
            std::fprintf(stderr, "quillon: cannot show the screen: %s\n", SDL_GetError());
            std::exit(1);
        }
        SDL_SetTextureScaleMode(texture, g_options.scale == scale_mode::smooth ? SDL_ScaleModeLinear
                                                                               : SDL_ScaleModeNearest);
        texture_w = m.width;
        texture_h = m.height;
        texture_bpp = m.bits_per_pixel;
        texture_green = m.green_size;
    }
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    screen_present(m);
}

void screen_hide() {
    if (window) SDL_HideWindow(window);
    key_pressed = false;   // only a key pressed while the text is shown counts
}

void screen_present(const vbe_current_mode& m) {
    if (!renderer) return;
    // Comes before the texture and mode checks, so the window still answers input when there is
    // nothing to draw.
    screen_pump_events();
    if (!texture || !m.graphics) return;
    SDL_UpdateTexture(texture, nullptr, m.memory, m.bytes_per_line);
    int out_w = 0, out_h = 0;
    // Asks for real pixels, which on a high-DPI display can outnumber the window's own units.
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    int w, h;
    display_shape(m, w, h);
    double s = std::min(static_cast<double>(out_w) / w, static_cast<double>(out_h) / h);
    // A scale below 1 stays fractional, as truncating it would give an empty picture. For a
    // 320x240 shape in 1000x700, 2.91 becomes 2: 640x480 placed at 180,110.
    if (g_options.scale == scale_mode::integer && s >= 1) s = static_cast<int>(s);
    SDL_Rect dest;
    dest.w = static_cast<int>(w * s);
    dest.h = static_cast<int>(h * s);
    dest.x = (out_w - dest.w) / 2;
    dest.y = (out_h - dest.h) / 2;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // Blackens the bars around the picture, which the copy below does not cover.
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dest);
    SDL_RenderPresent(renderer);
}

void screen_pump_events() {
    if (!window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) platform_quit(0);
        if (e.type != SDL_KEYDOWN) continue;
        SDL_Keycode key = e.key.keysym.sym;
        bool alt = e.key.keysym.mod & KMOD_ALT;
        if (key == SDLK_ESCAPE || (alt && key == SDLK_F4)) platform_quit(0);
        if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
            // Auto-repeat is ignored so that a held key does not flip the mode back and forth;
            // either way the key does not count as a press.
            if (!e.key.repeat) toggle_fullscreen();
            continue;
        }
        key_pressed = true;
    }
}

bool screen_take_key() {
    screen_pump_events();
    // Reading clears the flag, so several presses since the last call count as one.
    bool k = key_pressed;
    key_pressed = false;
    return k;
}

void screen_shutdown() {
    // Goes from texture to renderer to window, because destroying a renderer also frees its
    // textures.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

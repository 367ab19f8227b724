// The screen: an SDL2 window that shows the virtual card's video memory as it is, in
// the mode's own pixel format. 320x200 is stretched to 4:3 as on a CRT unless square
// pixels are asked for; the picture is letterboxed in whatever size the window has.
//
// Three ways to draw, chosen once at start-up: with a GPU, a streaming texture that the
// renderer scales; without one, our own scaler straight into the window's surface; on
// an X server without one, our rows stretched across and the server repeating them
// down, wherever it picks the very rows we would (the surface otherwise, and under
// the on-screen display). OpenGL in software (Mesa's llvmpipe under Xvfb) costs
// several cores and 80 MB for what one memcpy-bound pass does on the surface.
#include "platform/display/screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>
#if defined(QUILLON_HAVE_X11)
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/command/options.h"
#include "platform/command/shutdown.h"
#include "platform/display/display_pacing.h"
#include "platform/display/osd.h"
#include "platform/display/screen_scaler.h"
#include "platform/native/osd_draw.h"
#include "platform/native/x11_scale.h"
#include "platform/program/controls.h"

namespace {

SDL_Window* window = nullptr;
bool vsync = false;               // presents wait for the display's refresh
int64_t last_refresh_ns = 0;      // when the last vsync'd present returned

int64_t wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
bool key_pressed = false;
screen_scaler scaler;

// --- Drawing through the GPU: a texture in the target layout, scaled by the renderer.

SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int texture_w = 0, texture_h = 0;

// Says once per change when whole factors cannot keep the 4:3 shape.
void note_integer_factors(int out_w, int out_h, const vbe_current_mode& m) {
    static screen_factors told;
    screen_factors f;
    if (g_options.scale != scale_mode::integer ||
        !screen_integer_factors(out_w, out_h, m, g_options.aspect == aspect_mode::crt, f))
        return;
    if (f.square && (f.x != told.x || f.y != told.y))
        std::fprintf(stderr,
                     "quillon: --scale integer: the window holds only %dx%d whole pixels, square ones, so "
                     "the picture is 16:10, not 4:3 (%dx%d and larger keep it near 4:3)\n",
                     f.x, f.y, m.width * 3, m.height * 4);
    told = f;
}

void texture_prepare(const vbe_current_mode& m) {
    if (!texture || texture_w != m.width || texture_h != m.height) {
        if (texture) SDL_DestroyTexture(texture);
        // Always XRGB: the scaler converts 24- and 16-bit memory on the way in, so the
        // renderer never converts behind our back.
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, m.width, m.height);
        if (!texture) {
            std::fprintf(stderr, "quillon: cannot show the screen: %s\n", SDL_GetError());
            std::exit(1);
        }
        SDL_SetTextureScaleMode(texture, g_options.scale == scale_mode::smooth ? SDL_ScaleModeLinear
                                                                               : SDL_ScaleModeNearest);
        texture_w = m.width;
        texture_h = m.height;
    }
    scaler.configure(m, screen_rect{0, 0, m.width, m.height}, screen_target_format{}, false);
}

// The on-screen display through the renderer: a layer of the picture's size at the
// output's own resolution, premultiplied, laid over the picture.
SDL_Texture* overlay = nullptr;
int overlay_w = 0, overlay_h = 0;
std::vector<uint32_t> overlay_pixels;

void overlay_draw(screen_rect r) {
    const osd_view view = osd_current();
    if ((!view.help && view.note.empty()) || r.w <= 0 || r.h <= 0) return;
    if (!overlay || overlay_w != r.w || overlay_h != r.h) {
        if (overlay) SDL_DestroyTexture(overlay);
        overlay = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, r.w, r.h);
        if (!overlay) return;
        SDL_SetTextureBlendMode(overlay, SDL_ComposeCustomBlendMode(
                                             SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                             SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD));
        overlay_w = r.w;
        overlay_h = r.h;
    }
    overlay_pixels.assign(static_cast<size_t>(r.w) * static_cast<size_t>(r.h), 0);
    osd_target t{reinterpret_cast<unsigned char*>(overlay_pixels.data()), r.w * 4, screen_target_format{}, 24};
    const screen_rect drawn = osd_draw(view, t, screen_rect{0, 0, r.w, r.h});
    if (drawn.w <= 0) return;
    SDL_UpdateTexture(overlay, nullptr, overlay_pixels.data(), r.w * 4);
    SDL_Rect dest{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer, overlay, nullptr, &dest);
}

void texture_draw(const vbe_current_mode& m) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    scaler.draw(m, static_cast<unsigned char*>(pixels), pitch);
    SDL_UnlockTexture(texture);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    screen_rect r = screen_picture_rect(out_w, out_h, m, g_options.aspect == aspect_mode::crt,
                                        g_options.scale == scale_mode::integer);
    note_integer_factors(out_w, out_h, m);
    SDL_Rect dest{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dest);
    overlay_draw(r);
    SDL_RenderPresent(renderer);
}

// --- Drawing without a GPU: the scaler writes the window's own surface.

SDL_Surface* surface = nullptr;   // the surface the borders were cleared on
int surface_w = 0, surface_h = 0;
bool surface_whole = true;        // borders to (re)send: new surface, new mode, exposed
screen_rect picture;

bool surface_usable(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
}

void surface_prepare(const vbe_current_mode&) { surface_whole = true; }

// A frame is drawn into the surface as soon as it is finished, while its video memory
// is still in the cache, and sent at its turn; until then the surface holds it unsent.
bool surface_drawn_ahead = false;
bool surface_send_all = false;
screen_rect surface_unsent;       // rows of the picture drawn since the last send
bool osd_on_surface = false;      // the on-screen display is drawn over the picture now

bool surface_current(const SDL_Surface* s) { return s == surface && s->w == surface_w && s->h == surface_h; }

void surface_render(const vbe_current_mode& m) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || !surface_usable(s)) return;
    if (!surface_current(s)) surface_whole = true;
    if (surface_whole) {
        surface = s;
        surface_w = s->w;
        surface_h = s->h;
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        picture = screen_picture_rect(s->w, s->h, m, g_options.aspect == aspect_mode::crt,
                                      g_options.scale == scale_mode::integer);
        note_integer_factors(s->w, s->h, m);
        const SDL_PixelFormat* f = s->format;
        scaler.configure(m, picture, screen_target_format{f->Rshift, f->Gshift, f->Bshift},
                         g_options.scale == scale_mode::smooth);
        scaler.forget_drawn();
        surface_whole = false;
        surface_send_all = true;
    }
    // The display is drawn over the picture: where it was, and where it goes, the
    // picture is drawn again whole and sent whole.
    const osd_view view = osd_current();
    const bool osd_now = view.help || !view.note.empty();
    if (osd_now || osd_on_surface) {
        scaler.forget_drawn();
        surface_send_all = true;
    }
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const screen_rect band = scaler.draw_changes(m, static_cast<unsigned char*>(s->pixels), s->pitch);
    osd_on_surface = false;
    if (osd_now) {
        const SDL_PixelFormat* f = s->format;
        osd_target t{static_cast<unsigned char*>(s->pixels), s->pitch,
                     screen_target_format{f->Rshift, f->Gshift, f->Bshift}, -1};
        osd_on_surface = osd_draw(view, t, picture).w > 0;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (band.h > 0) {
        const int top = surface_unsent.h > 0 ? std::min(surface_unsent.y, band.y) : band.y;
        const int bottom = std::max(surface_unsent.y + surface_unsent.h, band.y + band.h);
        surface_unsent = screen_rect{0, top, band.w, bottom - top};
    }
    surface_drawn_ahead = true;
}

void surface_draw(const vbe_current_mode& m) {
    // Drawn again when nothing waits, or when the window lost what was drawn.
    const SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || !surface_usable(s)) return;
    if (!surface_drawn_ahead || surface_whole || !surface_current(s)) surface_render(m);
    if (surface_send_all) {
        SDL_UpdateWindowSurface(window);
    } else if (surface_unsent.h > 0) {   // the rows that changed, the only ones the server copies
        SDL_Rect r{picture.x, picture.y + surface_unsent.y, picture.w, surface_unsent.h};
        SDL_UpdateWindowSurfaceRects(window, &r, 1);
    }
    surface_send_all = false;
    surface_unsent = screen_rect{};
    surface_drawn_ahead = false;
}

// --- Drawing by the X server: our rows across, the server's down (x11_scale.h).

bool server_whole = true;    // to be set up again and sent whole
bool server_serves = false;  // this window and mode are drawn by the server
bool server_drew = false;    // the window holds what the server drew last

void server_prepare(const vbe_current_mode& m) {
    surface_prepare(m);
    server_whole = true;
}

// Whether the server draws this frame: not under the on-screen display, which the
// surface draws over its picture.
bool server_turn(const vbe_current_mode& m) {
    if (server_whole) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const screen_rect r = screen_picture_rect(w, h, m, g_options.aspect == aspect_mode::crt,
                                                  g_options.scale == scale_mode::integer);
        server_serves = g_options.scale != scale_mode::smooth && x11_scale_configure(m, r, w, h);
        if (server_serves) note_integer_factors(w, h, m);
    }
    const bool turn = server_serves && !osd_showing();
    if (turn != server_drew) {   // the other way's pixels are not in the window
        surface_whole = true;
        server_whole = true;
    }
    return turn;
}

void server_draw_ahead(const vbe_current_mode& m) {
    if (!server_turn(m)) surface_render(m);
}

void server_draw(const vbe_current_mode& m) {
    if (!server_turn(m)) {
        surface_draw(m);
        server_drew = false;
        return;
    }
    x11_scale_draw(m, server_whole);
    server_whole = false;
    server_drew = true;
}

// The way chosen at start-up.
struct screen_driver {
    void (*prepare)(const vbe_current_mode&);   // a graphics mode was set
    void (*draw)(const vbe_current_mode&);      // shows video memory now
    void (*draw_ahead)(const vbe_current_mode&);   // gets a finished frame ready to show; may be null
};
constexpr screen_driver gpu_driver{texture_prepare, texture_draw, nullptr};
constexpr screen_driver surface_driver{surface_prepare, surface_draw, surface_render};
constexpr screen_driver server_driver{server_prepare, server_draw, server_draw_ahead};
const screen_driver* driver = nullptr;

bool software_gl_name(const char* name) {
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
        if (std::strstr(name, soft)) return true;
    return false;
}

// Would SDL's accelerated renderer draw on a GPU? Asked of the display, not of OpenGL:
// loading a software OpenGL (Mesa's llvmpipe, several cores and 80 MB) to find out
// leaves its libraries, threads and peak memory in the process for good, and costs a
// third of a second before the first frame. An X server lends us its GPU only through
// direct rendering (DRI3 or DRI2), which Xvfb, Xvnc and remote displays lack; on
// Wayland a render node says the same. Other systems draw on a GPU.
bool display_has_gpu(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(QUILLON_HAVE_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        int opcode = 0, event = 0, error = 0;
        Display* d = info.info.x11.display;
        return XQueryExtension(d, "DRI3", &opcode, &event, &error) ||
               XQueryExtension(d, "DRI2", &opcode, &event, &error);
    }
#endif
    if (info.subsystem == SDL_SYSWM_X11) return false;   // no way to ask: the surface works everywhere
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        for (int n = 128; n < 136; ++n) {
            char node[32];
            std::snprintf(node, sizeof node, "/dev/dri/renderD%d", n);
            if (access(node, R_OK | W_OK) == 0) return true;
        }
        return false;
    }
    return true;
}

// The X server's RENDER and shared memory, for the server's way of drawing.
bool x11_open(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    return x11_scale_open(info.info.x11.display, info.info.x11.window);
#else
    return false;
#endif
}

// A GPU that turned out to be OpenGL in software after all (a direct-rendering server
// without a driver for its card): rarely so, and then known only from a live context.
bool renderer_in_software(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0) return true;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext()) return false;
    using get_string = const unsigned char* (*)(unsigned);
    auto gl_get_string = reinterpret_cast<get_string>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned gl_renderer = 0x1F01;
    const unsigned char* name = gl_get_string ? gl_get_string(gl_renderer) : nullptr;
    return name && software_gl_name(reinterpret_cast<const char*>(name));
}

void toggle_fullscreen() {
    bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

player_key key_of(SDL_Keycode key) {
    switch (key) {
    case SDLK_SPACE: return player_key::space;
    case SDLK_p: return player_key::p;
    case SDLK_RIGHT: return player_key::right;
    case SDLK_PAGEDOWN: return player_key::page_down;
    case SDLK_LEFT: return player_key::left;
    case SDLK_PAGEUP: return player_key::page_up;
    case SDLK_HOME: return player_key::home;
    case SDLK_F12: return player_key::f12;
    case SDLK_PRINTSCREEN: return player_key::print_screen;
    case SDLK_m: return player_key::m;
    case SDLK_PLUS:
    case SDLK_EQUALS:   // + without Shift on most layouts
    case SDLK_KP_PLUS: return player_key::plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return player_key::minus;
    case SDLK_s: return player_key::s;
    case SDLK_q: return player_key::q;
    case SDLK_9: return player_key::nine;
    case SDLK_0: return player_key::zero;
    case SDLK_F1: return player_key::f1;
    case SDLK_UP: return player_key::up;
    case SDLK_DOWN: return player_key::down;
    case SDLK_COMMA: return player_key::comma;
    case SDLK_PERIOD: return player_key::period;
    default: return player_key::other;
    }
}

#if defined(QUILLON_HAVE_X11)
// The X server went away (shut down, killed, the session ended). Xlib's own handler
// exits from inside the call that found it, holding the connection, and the window's
// teardown at exit then waits on the dead server for ever: the teardown is skipped.
bool display_lost = false;

int on_display_lost(Display* d) {
    display_lost = true;
    std::fprintf(stderr, "quillon: the connection to the display %s was lost\n", DisplayString(d));
    platform_quit(1);
}
#endif

void cannot_open() {
    std::fprintf(stderr, "quillon: cannot open a window: %s\n(--headless runs without one)\n", SDL_GetError());
    std::exit(1);
}

SDL_Window* create_window() {
    // The largest whole multiple of the picture's shape, 320x240 (4:3 as on a CRT) or
    // 320x200 (square pixels), that leaves some of the desktop free.
    const int shape_h = g_options.aspect == aspect_mode::square ? 200 : 240;
    int k = 2;
    SDL_Rect usable;
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    if (known) k = std::max(1, std::min(usable.w * 9 / 10 / 320, usable.h * 9 / 10 / shape_h));
    int width = 320 * k, height = shape_h * k;
    // Integer scaling: the window the whole factors need (3x4 is 960x800, not 960x720).
    vbe_current_mode show;
    show.width = 320;
    show.height = 200;
    screen_factors f;
    if (g_options.scale == scale_mode::integer && known &&
        screen_integer_factors(usable.w * 9 / 10, usable.h * 9 / 10, show, g_options.aspect == aspect_mode::crt, f)) {
        width = 320 * f.x;
        height = 200 * f.y;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (g_options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* w = SDL_CreateWindow("Quillon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w) cannot_open();
    return w;
}

}  // namespace

void screen_init() {
    if (g_options.headless) return;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) cannot_open();
#if defined(QUILLON_HAVE_X11)
    XSetIOErrorHandler(on_display_lost);
#endif
    // Without a display SDL falls back to drawing nowhere; unless asked for on purpose,
    // a show nobody can see is a failure to open the window.
    const char* video_driver = SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && video_driver &&
        (std::strcmp(video_driver, "offscreen") == 0 || std::strcmp(video_driver, "dummy") == 0)) {
        SDL_SetError("no display found (is DISPLAY or WAYLAND_DISPLAY set?)");
        cannot_open();
    }
    window = create_window();
    if (display_has_gpu(window)) {
        // Unpaced shows (--fps 0) run as fast as they compute: no waiting for refreshes.
        renderer = SDL_CreateRenderer(window, -1,
                                      SDL_RENDERER_ACCELERATED | (g_options.fps > 0 ? SDL_RENDERER_PRESENTVSYNC : 0));
        if (renderer && !renderer_in_software(renderer)) {
            driver = &gpu_driver;
            SDL_RendererInfo info;
            vsync = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
            SDL_DisplayMode dm;
            if (vsync && display_refresh_mhz() == 0 &&
                SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &dm) == 0 &&
                dm.refresh_rate > 0)
                display_set_refresh_mhz(int64_t{dm.refresh_rate} * 1000);
            // Without a known refresh every present would wait for one, and a display
            // slower than --fps would slow the show down: no vsync then.
            if (vsync && display_refresh_mhz() == 0) vsync = SDL_RenderSetVSync(renderer, 0) != 0;
        } else if (renderer) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
            SDL_DestroyWindow(window);   // a window once given to OpenGL keeps it
            window = create_window();
        }
    }
    if (!driver) {
        // Otherwise SDL backs the window surface with its accelerated renderer, the
        // very thing the surface way avoids. Read when the surface is first made.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (s && surface_usable(s)) driver = x11_open(window) ? &server_driver : &surface_driver;
    }
    if (!driver) {   // an odd surface layout or a failed GPU: SDL's own software renderer
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) cannot_open();
        driver = &gpu_driver;
    }
    SDL_SetWindowMinimumSize(window, 320, 200);
    if (g_options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    SDL_DisableScreenSaver();
}

void screen_show(const vbe_current_mode& m) {
    if (!driver) return;
    driver->prepare(m);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    screen_redraw(m);
}

void screen_hide() {
    if (window) SDL_HideWindow(window);
    key_pressed = false;   // only a key pressed while the text is shown counts
}

void screen_redraw(const vbe_current_mode& m) {
    if (!driver) return;
    screen_pump_events();
    if (!m.graphics) return;
    driver->draw(m);
}

void screen_draw_ahead(const vbe_current_mode& m) {
    if (driver && driver->draw_ahead && m.graphics) driver->draw_ahead(m);
}

bool screen_present(const vbe_current_mode& m) {
    if (!driver) return false;
    const int64_t refresh = display_refresh_mhz();
    if (!vsync || refresh <= 0 || g_options.fps <= 0) {
        screen_redraw(m);
        return true;
    }
    // A vsync'd present waits for the refresh: only a frame whose turn holds one is
    // drawn, so the show keeps its own rate and the display gets its newest frame.
    const int64_t now = wall_ns();
    if (!display_refresh_within(now, 1000000000 / g_options.fps, last_refresh_ns, refresh)) {
        screen_pump_events();
        return false;
    }
    screen_redraw(m);
    last_refresh_ns = wall_ns();
    return true;
}

void screen_pump_events() {
    platform_check_signals();
    if (!window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) platform_quit(0);
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && e.button.clicks == 2) {
            toggle_fullscreen();
            continue;
        }
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            surface_whole = server_whole = true;
        if (e.type != SDL_KEYDOWN) continue;
        SDL_Keycode key = e.key.keysym.sym;
        bool alt = e.key.keysym.mod & KMOD_ALT;
        if (key == SDLK_ESCAPE || (alt && key == SDLK_F4)) platform_quit(0);
        if (key == SDLK_F11 || (key == SDLK_f && !alt) || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
            if (!e.key.repeat) toggle_fullscreen();
            continue;
        }
        key_pressed = true;
        if (!e.key.repeat) controls_press(key_of(key));
    }
}

bool screen_take_key() {
    screen_pump_events();
    bool k = key_pressed;
    key_pressed = false;
    return k;
}

void screen_set_title(const char* title) {
    if (window) SDL_SetWindowTitle(window, title);
}

bool screen_fullscreen() {
    return window ? (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0 : g_options.fullscreen;
}

void screen_idle(const vbe_current_mode& m) {
    if (!window) return;
    SDL_WaitEventTimeout(nullptr, 15);   // about one refresh; wakes early for a key
    screen_redraw(m);
}

void screen_shutdown() {
#if defined(QUILLON_HAVE_X11)
    if (display_lost) return;   // every call below would wait on the server
#endif
    x11_scale_close();
    if (overlay) SDL_DestroyTexture(overlay);
    overlay = nullptr;
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    vsync = false;
    surface = nullptr;
    driver = nullptr;
    SDL_Quit();
}

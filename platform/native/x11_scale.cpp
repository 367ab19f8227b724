// The X server repeats our rows down the window (RENDER, nearest, a transform that
// scales only the rows), from a shared-memory pixmap we fill with the rows stretched
// across. What the server would make of our rows is asked of it, not assumed: its
// fixed-point steps could pick another row than ours at some sizes.
#include "platform/native/x11_scale.h"

#if defined(QUILLON_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

Display* display = nullptr;
Window window = 0;
Visual* visual = nullptr;
int depth = 0;
XRenderPictFormat* format = nullptr;   // the window's, and the pixmaps'
screen_target_format channels;
Picture window_picture = 0;
GC gc = nullptr;

// The picture stretched across, one row per row of the card's memory.
struct shared_rows {
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    Pixmap pixmap = 0;
    Picture picture = 0;
    int w = 0, h = 0;
};
shared_rows rows;
screen_scaler scaler;
screen_rect picture;
int window_w = 0, window_h = 0;
std::vector<int> first_window_row;   // of each card row, from the picture's top; one more: its height

// The last configuration asked for, and its answer.
struct setup {
    int mode_w = 0, mode_h = 0, bpp = 0, green = 0;
    int x = 0, y = 0, w = 0, h = 0;   // the picture's rectangle
    int window_w = 0, window_h = 0;
    bool operator==(const setup&) const = default;
};
setup asked;
bool answer = false;

bool failed = false;
int note_error(Display*, XErrorEvent*) {
    failed = true;
    return 0;
}

// Makes f's requests and waits for the server's word on them: false if one failed.
// Xlib's own handler would end the program.
template <typename F>
bool checked(F f) {
    XSync(display, False);
    failed = false;
    const auto previous = XSetErrorHandler(note_error);
    f();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !failed;
}

int shift_of(unsigned long mask) {
    for (int s = 0; s <= 24; s += 8)
        if (mask == 0xFFul << s) return s;
    return -1;
}

void free_rows() {
    if (!rows.image) return;
    if (rows.picture) XRenderFreePicture(display, rows.picture);
    if (rows.pixmap) XFreePixmap(display, rows.pixmap);
    if (rows.shm.shmseg) XShmDetach(display, &rows.shm);
    XSync(display, False);
    XDestroyImage(rows.image);   // the structure only: the segment is detached apart
    shmdt(rows.shm.shmaddr);
    rows = shared_rows{};
}

bool make_rows(int w, int h) {
    if (rows.image && rows.w == w && rows.h == h) return true;
    free_rows();
    // The image keeps the address of its segment's record: rows.shm, in place.
    XShmSegmentInfo& shm = rows.shm;
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                                    static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image) return false;
    const int id = image->bits_per_pixel == 32
                       ? shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600)
                       : -1;
    void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (address == reinterpret_cast<void*>(-1)) {
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
        XDestroyImage(image);
        rows = shared_rows{};
        return false;
    }
    shm.shmid = id;
    shm.shmaddr = image->data = static_cast<char*>(address);
    shm.readOnly = False;
    const bool attached = checked([&] { XShmAttach(display, &shm); });   // refused by a remote server
    shmctl(id, IPC_RMID, nullptr);   // gone when both sides have let go
    if (!attached) {
        XDestroyImage(image);
        shmdt(address);
        rows = shared_rows{};
        return false;
    }
    rows.image = image;
    rows.w = w;
    rows.h = h;
    return checked([&] {
        rows.pixmap = XCreatePixmap(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                    static_cast<unsigned>(depth));
        rows.picture = XRenderCreatePicture(display, rows.pixmap, format, 0, nullptr);
        XRenderSetPictureFilter(display, rows.picture, FilterNearest, nullptr, 0);
    });
}

// Our row for window row y of n, from a card of m rows, as the scaler picks it.
int our_row(int y, int n, int m) { return static_cast<int>((2 * int64_t{y} + 1) * m / (2 * int64_t{n})); }

// Does the server, scaling by t, pick our row for every window row, from every row a
// band of changed rows can start at (the first window row of a card row)? A column
// whose pixel r is r, composited once per start into a column of its own, and read back.
bool rows_are_ours(int m, int n, XTransform& t) {
    std::vector<int> starts;
    for (int y = 0; y < n; ++y)
        if (y == 0 || our_row(y, n, m) != our_row(y - 1, n, m)) starts.push_back(y);
    const int columns = static_cast<int>(starts.size());
    bool same = false;
    Pixmap source = 0, probe = 0;
    Picture source_picture = 0, probe_picture = 0;
    XImage* got = nullptr;
    // The card's row numbers as pixels, in the server's own pixel layout.
    XImage* up = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                              static_cast<char*>(std::calloc(static_cast<size_t>(m), 4)), 1, static_cast<unsigned>(m),
                              32, 0);
    if (!up) return false;
    for (int r = 0; r < m; ++r) XPutPixel(up, 0, r, static_cast<unsigned long>(r));
    const bool asked_well = checked([&] {
        source = XCreatePixmap(display, window, 1, static_cast<unsigned>(m), static_cast<unsigned>(depth));
        probe = XCreatePixmap(display, window, static_cast<unsigned>(columns), static_cast<unsigned>(n),
                              static_cast<unsigned>(depth));
        XPutImage(display, source, gc, up, 0, 0, 0, 0, 1, static_cast<unsigned>(m));
        source_picture = XRenderCreatePicture(display, source, format, 0, nullptr);
        probe_picture = XRenderCreatePicture(display, probe, format, 0, nullptr);
        XRenderSetPictureFilter(display, source_picture, FilterNearest, nullptr, 0);
        XRenderSetPictureTransform(display, source_picture, &t);
        const XRenderColor white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};   // no row's number
        XRenderFillRectangle(display, PictOpSrc, probe_picture, &white, 0, 0, static_cast<unsigned>(columns),
                             static_cast<unsigned>(n));
        for (int c = 0; c < columns; ++c)
            XRenderComposite(display, PictOpSrc, source_picture, None, probe_picture, 0, starts[c], 0, 0, c,
                             starts[c], 1, static_cast<unsigned>(n - starts[c]));
        got = XGetImage(display, probe, 0, 0, static_cast<unsigned>(columns), static_cast<unsigned>(n), AllPlanes,
                        ZPixmap);
    });
    if (asked_well && got) {
        same = true;
        const unsigned long pixel_mask = visual->red_mask | visual->green_mask | visual->blue_mask;
        for (int c = 0; c < columns && same; ++c)
            for (int y = starts[c]; y < n && same; ++y)
                same = (XGetPixel(got, c, y) & pixel_mask) == static_cast<unsigned long>(our_row(y, n, m));
    }
    if (got) XDestroyImage(got);
    XDestroyImage(up);
    checked([&] {
        if (source_picture) XRenderFreePicture(display, source_picture);
        if (probe_picture) XRenderFreePicture(display, probe_picture);
        if (source) XFreePixmap(display, source);
        if (probe) XFreePixmap(display, probe);
    });
    return same;
}

bool configure(const vbe_current_mode& m, screen_rect r, int ww, int wh) {
    // Rows repeated, never dropped: the card's rows fit in the picture, and its row
    // numbers in the probe's pixels.
    if (r.w <= 0 || r.h < m.height || m.height <= 0 || m.height > 0xFFFF) return false;
    if (!make_rows(r.w, m.height)) return false;
    XTransform t{{{XDoubleToFixed(1), 0, 0}, {0, XDoubleToFixed(static_cast<double>(m.height) / r.h), 0},
                  {0, 0, XDoubleToFixed(1)}}};
    if (!rows_are_ours(m.height, r.h, t)) return false;
    if (!checked([&] { XRenderSetPictureTransform(display, rows.picture, &t); })) return false;
    first_window_row.assign(static_cast<size_t>(m.height) + 1, r.h);
    for (int y = r.h - 1; y >= 0; --y) first_window_row[static_cast<size_t>(our_row(y, r.h, m.height))] = y;
    scaler.configure(m, screen_rect{0, 0, r.w, m.height}, channels, false);
    scaler.forget_drawn();
    picture = r;
    window_w = ww;
    window_h = wh;
    return true;
}

}  // namespace

bool x11_scale_open(void* d, unsigned long w) {
    display = static_cast<Display*>(d);
    window = w;
    int event = 0, error = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    XWindowAttributes a;
    if (!XRenderQueryExtension(display, &event, &error) || !XShmQueryVersion(display, &major, &minor, &pixmaps) ||
        !XGetWindowAttributes(display, window, &a)) {
        display = nullptr;
        return false;
    }
    visual = a.visual;
    depth = a.depth;
    format = XRenderFindVisualFormat(display, visual);
    channels = screen_target_format{shift_of(visual->red_mask), shift_of(visual->green_mask),
                                    shift_of(visual->blue_mask)};
    // Pixels written as they are, as SDL writes its surface: Xvfb's windows are DirectColor.
    if (!format || (visual->c_class != TrueColor && visual->c_class != DirectColor) || depth != 24 || channels.red_shift < 0 ||
        channels.green_shift < 0 || channels.blue_shift < 0 ||
        !checked([&] {
            window_picture = XRenderCreatePicture(display, window, format, 0, nullptr);
            gc = XCreateGC(display, window, 0, nullptr);
        })) {
        x11_scale_close();
        return false;
    }
    asked = setup{};
    answer = false;
    return true;
}

bool x11_scale_configure(const vbe_current_mode& m, screen_rect r, int ww, int wh) {
    if (!display) return false;
    const setup now{m.width, m.height, m.bits_per_pixel, m.green_size, r.x, r.y, r.w, r.h, ww, wh};
    if (now == asked) return answer;
    asked = now;
    answer = configure(m, r, ww, wh);
    return answer;
}

void x11_scale_draw(const vbe_current_mode& m, bool whole) {
    if (!display || !answer) return;
    if (whole) {
        scaler.forget_drawn();
        const XRenderColor black{0, 0, 0, 0xFFFF};
        const int right = picture.x + picture.w, bottom = picture.y + picture.h;
        XRectangle borders[4];
        int n = 0;
        const auto border = [&](int x, int y, int w, int h) {
            if (w > 0 && h > 0)
                borders[n++] = XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                                          static_cast<unsigned short>(h)};
        };
        border(0, 0, window_w, picture.y);
        border(0, bottom, window_w, window_h - bottom);
        border(0, picture.y, picture.x, picture.h);
        border(right, picture.y, window_w - right, picture.h);
        if (n) XRenderFillRectangles(display, PictOpSrc, window_picture, &black, borders, n);
    }
    const screen_rect band = scaler.draw_changes(m, reinterpret_cast<unsigned char*>(rows.image->data),
                                                 rows.image->bytes_per_line);
    if (band.h > 0) {
        XShmPutImage(display, rows.pixmap, gc, rows.image, 0, band.y, 0, band.y, static_cast<unsigned>(rows.w),
                     static_cast<unsigned>(band.h), False);
        const int top = first_window_row[static_cast<size_t>(band.y)];
        const int end = first_window_row[static_cast<size_t>(band.y + band.h)];
        XRenderComposite(display, PictOpSrc, rows.picture, None, window_picture, 0, top, 0, 0, picture.x,
                         picture.y + top, static_cast<unsigned>(picture.w), static_cast<unsigned>(end - top));
    }
    // The server has read the shared rows before they are written again.
    XSync(display, False);
}

void x11_scale_close() {
    if (!display) return;
    free_rows();
    if (window_picture) XRenderFreePicture(display, window_picture);
    if (gc) XFreeGC(display, gc);
    window_picture = 0;
    gc = nullptr;
    display = nullptr;
    answer = false;
}

#else

bool x11_scale_open(void*, unsigned long) { return false; }
bool x11_scale_configure(const vbe_current_mode&, screen_rect, int, int) { return false; }
void x11_scale_draw(const vbe_current_mode&, bool) {}
void x11_scale_close() {}

#endif

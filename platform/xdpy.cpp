#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>

// Xlib names its connection type Display, the name of our own record.
#define Display XDisplay
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Display

#include "base/hugepool.h"
#include "image/pnm.h"
#include "platform/xdpy.h"

Diagnostics xdpy_diagnostics = {"XDPY error", false};

namespace {

constexpr long XDPY_EVENT_MASK = 0x204F;   // keys, buttons, pointer and button motion
constexpr int XDPY_WIDTH = 256;
constexpr int XDPY_HEIGHT = 256;

struct XdpyState {
    XDisplay* connection;
    Window window;
    Window root;
    int screen;
    GC gc;
    Display* record;
    XWindowAttributes attributes;
    XImage* transfer;
    bool capture;
    int32_t capture_counter;
    char capture_name[32];
    bool headless;
    FrameSink sink;
    void* sink_user;
    FrameSink observer;
    void* observer_user;
};

XdpyState xdpy;

void xdpy_error() { diag_report(xdpy_diagnostics); }

bool xdpy_connected() { return xdpy.headless || (xdpy.connection && xdpy.window); }

int xdpy_root_depth() { return xdpy.connection ? DefaultDepth(xdpy.connection, 0) : 24; }

// A lost connection cannot be ridden out: every later call would fail. Say so
// in one line and end, rather than Xlib's several lines or a spin on a dead
// socket. The exit handlers run (a recording is finished), as they do
// after Xlib's own handler.
int xdpy_connection_lost(XDisplay* connection)
{
    std::fprintf(stderr, "quondemo: lost the connection to the X display \"%s\"\n", DisplayString(connection));
    std::fflush(stdout);
    std::exit(1);
}

// A refused request (the transfer image asked for while the user shrinks the
// window, say) costs one frame, not the program: Xlib's default handler
// would end it. The call that failed returns nothing and is tried again.
int xdpy_request_refused(XDisplay*, XErrorEvent*)
{
    xdpy_error();
    return 0;
}

// The transfer image keeps its place and layout; only its pixels move into
// the huge-page pool, so the frame copy and the kernel's read of every put
// walk one big page instead of 64 small ones. Without a pool buffer it
// keeps Xlib's. Whichever it holds, hugepool_free releases it.
void move_transfer_pixels_to_pool(XImage* transfer)
{
    const size_t bytes = static_cast<size_t>(transfer->bytes_per_line) * static_cast<size_t>(transfer->height);
    if (!transfer->data || bytes == 0) return;
    char* pooled = static_cast<char*>(hugepool_buffer(bytes));
    if (!pooled) return;
    std::memcpy(pooled, transfer->data, bytes);
    XFree(transfer->data);
    transfer->data = pooled;
}

}  // namespace

void xdpy_use_headless(FrameSink sink, void* user)
{
    xdpy.headless = true;
    xdpy.sink = sink;
    xdpy.sink_user = user;
}

bool xdpy_is_headless() { return xdpy.headless; }

void xdpy_set_frame_observer(FrameSink observer, void* user)
{
    xdpy.observer = observer;
    xdpy.observer_user = user;
}
void* xdpy_connection() { return xdpy.connection; }
unsigned long xdpy_window() { return xdpy.window; }

const char* xdpy_display_name() { return XDisplayName(nullptr); }

Display* xdpy_open()
{
    if (!xdpy.headless && !xdpy.connection) {
        xdpy.connection = XOpenDisplay(nullptr);
        if (!xdpy.connection) {
            xdpy_error();
            return nullptr;
        }
        XSetIOErrorHandler(xdpy_connection_lost);
        XSetErrorHandler(xdpy_request_refused);
        // Room for a whole frame in the socket: a put of 256 KiB then goes out
        // in one write instead of waiting half-way for the server to read
        // (measured: ~60 us less CPU a frame on Xvfb). The kernel keeps its
        // own cap; a refusal leaves the default.
        const int frame_room = 1 << 20;
        setsockopt(ConnectionNumber(xdpy.connection), SOL_SOCKET, SO_SNDBUF, &frame_room, sizeof frame_room);
    }
    Display* record = static_cast<Display*>(std::calloc(1, sizeof(Display)));
    if (!record) {
        xdpy_error();
        return nullptr;
    }
    if (!xdpy.headless) {
        xdpy.screen = DefaultScreen(xdpy.connection);
        xdpy.root = RootWindow(xdpy.connection, xdpy.screen);
        xdpy.gc = DefaultGC(xdpy.connection, xdpy.screen);
        xdpy.window = XCreateSimpleWindow(xdpy.connection, xdpy.root, 0, 0, XDPY_WIDTH, XDPY_HEIGHT, 2,
                                          0xFFFFFF, 0x0080FF);
        if (!xdpy.window) {
            std::free(record);
            xdpy_error();
            return nullptr;
        }
    }
    xdpy.record = record;
    record->width = XDPY_WIDTH;
    record->height = XDPY_HEIGHT;
    record->depth = xdpy_root_depth();
    if (!xdpy.headless) {
        XFlush(xdpy.connection);
        XMapWindow(xdpy.connection, xdpy.window);
        XRaiseWindow(xdpy.connection, xdpy.window);
        XFlush(xdpy.connection);
        XSelectInput(xdpy.connection, xdpy.window, XDPY_EVENT_MASK);
    }
    xdpy.capture = false;
    xdpy_resize(record, XDPY_WIDTH, XDPY_HEIGHT);
    if (!xdpy.headless) {
        XStoreName(xdpy.connection, xdpy.window, "QUONVIEW");
        XFlush(xdpy.connection);
    }
    return record;
}

void xdpy_resize(Display* display, int32_t width, int32_t height)
{
    if (!display || width < 0 || height < 0 || !xdpy_connected()) {
        xdpy_error();
        return;
    }
    if (!xdpy.headless) {
        XResizeWindow(xdpy.connection, xdpy.window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XFlush(xdpy.connection);
    }
    display->depth = xdpy_root_depth();
    display->width = width;
    display->height = height;
    if (!xdpy.headless) XFlush(xdpy.connection);
}

void xdpy_present(Display* display, const Image* image)
{
    if (!display || !image || !image->pixels || !xdpy_connected()) {
        xdpy_error();
        return;
    }
    if (xdpy.headless) {
        if (image->width != display->width || image->height != display->height)
            xdpy_resize(xdpy.record ? xdpy.record : display, image->width, image->height);
    } else {
        XGetWindowAttributes(xdpy.connection, xdpy.window, &xdpy.attributes);
        if (image->width != display->width || image->height != display->height ||
            image->width != xdpy.attributes.width || image->height != xdpy.attributes.height)
            xdpy_resize(xdpy.record ? xdpy.record : display, image->width, image->height);
    }

    if (xdpy.capture) {
        xdpy.capture_counter += 1;
        std::snprintf(xdpy.capture_name, sizeof xdpy.capture_name, "frame-%05d.ppm",
                      xdpy.capture_counter);
        img_save_ppm(image, xdpy.capture_name);
    }
    if (xdpy.observer) xdpy.observer(image, xdpy.observer_user);

    if (xdpy.headless) {
        if (xdpy.sink) xdpy.sink(image, xdpy.sink_user);
        return;
    }

    XGetWindowAttributes(xdpy.connection, xdpy.window, &xdpy.attributes);
    if (xdpy.attributes.map_state != IsViewable) return;

    // The transfer image is fetched once. Should a frame of another size come
    // after it, it is replaced by one of the new size.
    if (xdpy.transfer && (xdpy.transfer->width != image->width || xdpy.transfer->height != image->height)) {
        hugepool_free(xdpy.transfer->data);
        xdpy.transfer->data = nullptr;
        XDestroyImage(xdpy.transfer);
        xdpy.transfer = nullptr;
    }
    if (!xdpy.transfer) {
        xdpy.transfer = XGetImage(xdpy.connection, xdpy.window, 0, 0, static_cast<unsigned>(image->width),
                                  static_cast<unsigned>(image->height), AllPlanes, ZPixmap);
        if (!xdpy.transfer) {
            xdpy_error();
            return;
        }
        move_transfer_pixels_to_pool(xdpy.transfer);
    }
    XFlush(xdpy.connection);
    // The frame goes across word for word: the image layout is that of a
    // 24-bit TrueColor X image in 32-bit units. Copy row by row so that a
    // server padding its rows differently still gets every pixel in place.
    const size_t row_bytes = static_cast<size_t>(image->width) * 4;
    if (xdpy.transfer->bytes_per_line == static_cast<int>(row_bytes)) {
        std::memcpy(xdpy.transfer->data, image->pixels, row_bytes * static_cast<size_t>(image->height));
    } else {
        for (int32_t row = 0; row < image->height; row++)
            std::memcpy(xdpy.transfer->data + static_cast<size_t>(row) * static_cast<size_t>(xdpy.transfer->bytes_per_line),
                        image->pixels + static_cast<size_t>(row) * static_cast<size_t>(image->width), row_bytes);
    }
    XPutImage(xdpy.connection, xdpy.window, xdpy.gc, xdpy.transfer, 0, 0, 0, 0,
              static_cast<unsigned>(image->width), static_cast<unsigned>(image->height));
    XFlush(xdpy.connection);
}

void xdpy_close(Display** display)
{
    if (!display || !*display || *display != xdpy.record) {
        xdpy_error();
        return;
    }
    xdpy.window = 0;
    std::free(*display);
    xdpy.record = nullptr;
    *display = nullptr;
}

bool xdpy_is_display(const Display* display)
{
    if (display && display == xdpy.record) return true;
    xdpy_error();
    return false;
}

bool xdpy_same_display(const Display* a, const Display* b)
{
    return xdpy_is_display(a) && xdpy_is_display(b);
}

const char* xdpy_name(const Display* display)
{
    xdpy_is_display(display);
    return "";
}

void xdpy_set_capture(Display* display, bool on)
{
    if (!xdpy_is_display(display)) return;
    xdpy.capture = on;
}

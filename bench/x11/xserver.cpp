/*
 * Runs a private X server and measures traffic to it. Starting the server comes first, since the
 * bare loop's window, its frames and the pixel check use the connection that the server object
 * holds. Opening the bare loop then leaves a window and one transfer image in shared state, which
 * each frame overwrites and puts. Separately, link-time wrappers pass Xlib calls through a scoped
 * timer that adds to one set of sums while metering is on. The remaining functions take a
 * connection as an opaque handle and work on any Xlib connection.
 */
#include "bench/x11/xserver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef QUON_HAVE_XSHM
#include <X11/extensions/XShm.h>
#endif
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "e2e/harness.h"

namespace {

// Null until a start succeeds and again after a stop, so a non-null pointer serves as the test for
// a running server.
std::unique_ptr<e2e::Xvfb> server;

// A non-null transfer marks the loop as open; the size is kept in pixels and stays fixed until the
// stop.
struct BareLoop {
    Window window;
    GC gc;
    XImage* transfer;
    int32_t width;
    int32_t height;
};

BareLoop bare;

bool metering = false;
XCallTimes metered;

// Adds the time of one call to its sum while metering.
class Meter {
public:
    explicit Meter(XCall kind) : kind_(kind), start_(std::chrono::steady_clock::now()) {}
    // The flag is read when the call ends, so a call counts in full if metering is on by then, and
    // one made with metering off costs two clock reads at most but leaves the sums alone.
    ~Meter()
    {
        if (!metering) return;
        metered.us[kind_] += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start_).count();
        metered.calls[kind_] += 1;
    }

private:
    XCall kind_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

// The link's --wrap turns every call of these from our objects, the display
// and keyboard modules' included, into a call of the __wrap_ name.
extern "C" {
Status __real_XGetWindowAttributes(::Display*, Window, XWindowAttributes*);
int __real_XPutImage(::Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
int __real_XFlush(::Display*);
Bool __real_XCheckWindowEvent(::Display*, Window, long, XEvent*);

Status __wrap_XGetWindowAttributes(::Display* connection, Window window, XWindowAttributes* attributes)
{
    Meter meter(XCALL_ATTRIBUTES);
    // The return value is computed before the local meter is destroyed, so the whole Xlib call
    // lies inside the timed span.
    return __real_XGetWindowAttributes(connection, window, attributes);
}

int __wrap_XPutImage(::Display* connection, Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx,
                     int dy, unsigned width, unsigned height)
{
    Meter meter(XCALL_PUT);
    return __real_XPutImage(connection, drawable, gc, image, sx, sy, dx, dy, width, height);
}

int __wrap_XFlush(::Display* connection)
{
    Meter meter(XCALL_FLUSH);
    return __real_XFlush(connection);
}

#ifdef QUON_HAVE_XSHM
Bool __real_XShmPutImage(::Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);

// The shared-memory put is the put of that road.
Bool __wrap_XShmPutImage(::Display* connection, Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx,
                         int dy, unsigned width, unsigned height, Bool send_event)
{
    Meter meter(XCALL_PUT);
    return __real_XShmPutImage(connection, drawable, gc, image, sx, sy, dx, dy, width, height, send_event);
}
#endif

Bool __wrap_XCheckWindowEvent(::Display* connection, Window window, long mask, XEvent* event)
{
    Meter meter(XCALL_EVENTS);
    return __real_XCheckWindowEvent(connection, window, mask, event);
}
}

// Switching off keeps the sums, so a caller can stop the meter first and read them afterwards, as
// the scene runs do.
void xserver_meter(bool on)
{
    if (on) metered = XCallTimes{};
    metering = on;
}

XCallTimes xserver_metered() { return metered; }

bool xserver_start()
{
    server = std::make_unique<e2e::Xvfb>();
    if (!server->ok()) {
        server.reset();
        return false;
    }
    // Replaces any DISPLAY already set, so a display opened by name from the environment after
    // this, in this process or a forked child, goes to the private server.
    setenv("DISPLAY", server->name().c_str(), 1);
    return true;
}

void xserver_stop()
{
    // XDestroyImage frees the pixel buffer along with the image. Clearing the struct then lets a
    // later open begin afresh. The GC is the screen's default one, owned by the connection, and
    // must not be freed here.
    if (bare.transfer) XDestroyImage(bare.transfer);
    bare = BareLoop{};
    server.reset();
}

const char* xserver_name() { return server ? server->name().c_str() : ""; }

void* xserver_bare_connection() { return server ? server->connection() : nullptr; }

unsigned long xserver_bare_window() { return bare.window; }

bool xserver_bare_open(int32_t width, int32_t height)
{
    if (!server) return false;
    // A second open reuses the window and image, and succeeds only for the same size; nothing is
    // resized.
    if (bare.transfer) return bare.width == width && bare.height == height;
    ::Display* connection = server->connection();
    // Right of the demo's window (256 x 256 and its border at (0, 0)), so
    // neither clips the other.
    bare.window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 320, 0,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    if (!bare.window) return false;
    XMapWindow(connection, bare.window);
    XSync(connection, False);
    // XGetImage on a window that is not viewable is a BadMatch error, so the wait must come before
    // the fetch below.
    if (!e2e::wait_viewable(connection, bare.window, std::chrono::milliseconds(5000))) return false;
    bare.gc = DefaultGC(connection, DefaultScreen(connection));
    bare.transfer = XGetImage(connection, bare.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    bare.width = width;
    bare.height = height;
    return bare.transfer != nullptr;
}

// Needs a successful open first, and width times height pixels, packed without gaps between rows.
void xserver_bare_frame(const uint32_t* pixels, int attribute_reads)
{
    ::Display* connection = server->connection();
    if (attribute_reads > 0) {
        XWindowAttributes attributes;
        for (int i = 0; i < attribute_reads; i++) XGetWindowAttributes(connection, bare.window, &attributes);
        XFlush(connection);
    }
    // Four bytes a pixel: a 256-pixel row is 1024 bytes, and when the image's rows have that same
    // stride the whole frame goes in one copy of 262144 bytes. Otherwise each row is copied to its
    // own padded start.
    const size_t row_bytes = static_cast<size_t>(bare.width) * 4;
    if (bare.transfer->bytes_per_line == static_cast<int>(row_bytes)) {
        std::memcpy(bare.transfer->data, pixels, row_bytes * static_cast<size_t>(bare.height));
    } else {
        for (int32_t row = 0; row < bare.height; row++)
            std::memcpy(bare.transfer->data + static_cast<size_t>(row) * static_cast<size_t>(bare.transfer->bytes_per_line),
                        pixels + static_cast<size_t>(row) * static_cast<size_t>(bare.width), row_bytes);
    }
    XPutImage(connection, bare.window, bare.gc, bare.transfer, 0, 0, 0, 0, static_cast<unsigned>(bare.width),
              static_cast<unsigned>(bare.height));
    XFlush(connection);
}

bool xserver_window_shows(unsigned long window, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!server || !window) return false;
    const std::vector<uint32_t> shown = e2e::window_pixels(server->connection(), window, width, height);
    if (shown.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
    // The top byte of the expected pixel is ignored, so 0xFF102030 matches a shown 0x102030.
    for (size_t i = 0; i < shown.size(); i++)
        if (shown[i] != (pixels[i] & 0xFFFFFF)) return false;
    return true;
}

void xserver_sync(void* connection) { XSync(static_cast<::Display*>(connection), False); }

void xserver_flush(void* connection) { XFlush(static_cast<::Display*>(connection)); }

void xserver_read_attributes(void* connection, unsigned long window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(static_cast<::Display*>(connection), window, &attributes);
}

// Reads Xlib's own counter and sends nothing, so taking it does not disturb the count: 5 before
// and 11 after means 6 requests.
unsigned long xserver_next_request(void* connection) { return XNextRequest(static_cast<::Display*>(connection)); }

int xserver_send_buffer(void* connection)
{
    // Stays 0 if the socket option cannot be read.
    int bytes = 0;
    socklen_t size = sizeof bytes;
    getsockopt(ConnectionNumber(static_cast<::Display*>(connection)), SOL_SOCKET, SO_SNDBUF, &bytes, &size);
    return bytes;
}

int xserver_set_send_buffer(void* connection, int bytes)
{
    setsockopt(ConnectionNumber(static_cast<::Display*>(connection)), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    // Read back because the kernel may settle on another size than the one asked for.
    return xserver_send_buffer(connection);
}

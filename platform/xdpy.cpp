// The front of the display module: the record and the capture files, the
// same for every backend; everything else is the backend's, asked through
// its table.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "image/pnm.h"
#include "platform/xdpy.h"
#include "platform/xdpy_backend.h"

Diagnostics xdpy_diagnostics = {"XDPY error", false};

namespace {

// The module's whole state, one instance for the process. `record` and `open` are set together by
// a successful open and cleared together by the close; `backend` outlives both, so the next open
// starts with whichever was used last.
struct XdpyFront {
    const XdpyBackend* backend = &XDPY_WINDOW_BACKEND;
    bool headless = false;
    char failure[200] = {};   // what the last failed open tried
    Display* record = nullptr;
    bool open = false;   // the backend has its connection and window
    bool capture = false;
    int32_t capture_counter = 0;
    char capture_name[32] = {};
};

XdpyFront front;

// A frame that cannot be written (a read-only folder, a full disk) would
// fail again on every frame: say why once, take the cut file away and go on
// without capturing.
void capture_frame(const Image* image)
{
    // Counted before the write, so the first file is frame-00001.ppm. An open does not reset the
    // counter: a second display in the same process continues the numbering.
    front.capture_counter += 1;
    std::snprintf(front.capture_name, sizeof front.capture_name, "frame-%05d.ppm", front.capture_counter);
    // Cleared so that a failure which sets no errno is told as "write error" and not with a stale
    // reason.
    errno = 0;
    if (img_save_ppm(image, front.capture_name)) return;
    // Kept before unlink, which may overwrite errno.
    const int failure = errno;
    unlink(front.capture_name);
    front.capture = false;
    std::fprintf(stderr, "quondemo: capturing stopped: cannot write %s: %s\n", front.capture_name,
                 failure ? std::strerror(failure) : "write error");
}

}  // namespace

void xdpy_error() { diag_report(xdpy_diagnostics); }

void xdpy_use_headless(FrameSink sink, void* user)
{
    // To be called while no display is open: the close goes to the backend current at that moment,
    // so a switch in between would leave the opened one unclosed.
    front.backend = &XDPY_HEADLESS_BACKEND;
    front.headless = true;
    xdpy_headless_set_sink(sink, user);
}

void xdpy_use_window()
{
    front.backend = &XDPY_WINDOW_BACKEND;
    front.headless = false;
}

bool xdpy_server_named(const char* name, XdpyServer* server)
{
    static const struct { const char* name; XdpyServer server; } names[] = {
        {"auto", XdpyServer::automatic}, {"x11", XdpyServer::x11}, {"wayland", XdpyServer::wayland}};
    // A null or unknown name leaves `*server` untouched; server_asked relies on that to keep its
    // automatic default.
    for (const auto& n : names)
        if (name && std::strcmp(name, n.name) == 0) {
            *server = n.server;
            return true;
        }
    return false;
}

const char* xdpy_open_failure() { return front.failure; }

namespace {

// The server asked for: the option's, else the environment's (an unknown
// name there is said once and left for the automatic choice).
XdpyServer server_asked(XdpyServer given)
{
    // An explicit choice wins, and the environment is then not even read.
    if (given != XdpyServer::automatic) return given;
    const char* named = std::getenv("QUON_DISPLAY_SERVER");
    XdpyServer server = XdpyServer::automatic;
    if (named && *named && !xdpy_server_named(named, &server)) {
        static bool said = false;
        if (!said) std::fprintf(stderr, "quondemo: QUON_DISPLAY_SERVER=%.40s is not one of auto, x11, wayland; "
                                        "choosing as auto does\n", named);
        said = true;
    }
    return server;
}

// The window's backend for this open: Wayland's when asked for, or when
// WAYLAND_DISPLAY is set (and the compositor answers), else X11's. Opens it;
// on failure the line that says what was tried.
bool open_window_backend(Display* record, const XdpyConfig& config)
{
    const XdpyServer server = server_asked(config.server);
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool try_wayland = server == XdpyServer::wayland || (server == XdpyServer::automatic && wayland && *wayland);
    // Stays null when Wayland was not tried or is not built in; the failure messages below tell
    // the cases apart by it.
    const char* wayland_tried = nullptr;
    if (try_wayland) {
#ifdef QUON_HAVE_WAYLAND
        front.backend = &XDPY_WAYLAND_BACKEND;
        if (front.backend->open(record, config)) return true;
        // The name has to be asked before the backend is switched back, or it would be the X
        // display's.
        wayland_tried = front.backend->display_name();
        front.backend = &XDPY_WINDOW_BACKEND;
#endif
        // A forced Wayland ends here, without falling back to X11; only the automatic choice goes
        // on.
        if (server == XdpyServer::wayland) {
            if (wayland_tried)
                std::snprintf(front.failure, sizeof front.failure,
                              "cannot connect to the Wayland compositor \"%.60s\"; is one running and "
                              "WAYLAND_DISPLAY set?", wayland_tried);
            else
                std::snprintf(front.failure, sizeof front.failure,
                              "cannot show a Wayland window: this quondemo was built without the Wayland display "
                              "(libwayland, xkbcommon, libdecor)");
            return false;
        }
    }
    // Needed even when Wayland was not tried: an earlier open in this process may have left its
    // backend in place.
    front.backend = &XDPY_WINDOW_BACKEND;
    if (front.backend->open(record, config)) return true;
    // After both failed, the line ends, for example, with: (nor did the Wayland compositor
    // "wayland-0" answer).
    std::snprintf(front.failure, sizeof front.failure,
                  "cannot open the X display \"%.60s\"; is an X server running and DISPLAY set?%s%.60s%s",
                  front.backend->display_name(), wayland_tried ? " (nor did the Wayland compositor \"" : "",
                  wayland_tried ? wayland_tried : "", wayland_tried ? "\" answer)" : "");
    return false;
}

}  // namespace

const XdpyBackend& xdpy_backend() { return *front.backend; }

bool xdpy_is_open() { return front.open; }

Display* xdpy_current() { return front.open ? front.record : nullptr; }

// The record is allocated here and belongs to the module until xdpy_close frees it. On failure
// nothing stays open and null is returned.
Display* xdpy_open(const XdpyConfig& config)
{
    Display* record = static_cast<Display*>(std::calloc(1, sizeof(Display)));
    if (!record) {
        xdpy_error();
        return nullptr;
    }
    // Emptied so that an old reason does not survive into this attempt; a headless failure writes
    // none.
    front.failure[0] = 0;
    const bool opened = front.headless ? front.backend->open(record, config) : open_window_backend(record, config);
    if (!opened) {
        std::free(record);
        xdpy_error();
        return nullptr;
    }
    // Must come before the xdpy_resize below, which refuses to work while nothing is open.
    front.open = true;
    front.record = record;
    front.capture = config.capture;
    xdpy_resize(record, config.width, config.height);
    return record;
}

void xdpy_resize(Display* display, int32_t width, int32_t height)
{
    // Zero passes; only negative sizes are refused.
    if (!display || width < 0 || height < 0 || !front.open) {
        xdpy_error();
        return;
    }
    front.backend->resize(display, width, height);
}

// Changes the record alone, not a window. The depth is set to 24 whatever it was before.
void xdpy_record_resize(Display* record, int32_t width, int32_t height)
{
    record->depth = 24;
    record->width = width;
    record->height = height;
}

void xdpy_record_fit(Display* record, const Image* frame)
{
    // A frame of unchanged size leaves the record as it is, depth included.
    if (frame->width != record->width || frame->height != record->height)
        xdpy_record_resize(record, frame->width, frame->height);
}

// Into the window; a presented frame (not a picture shown again) is also captured.
static void xdpy_show(Display* display, const Image* image, bool presented)
{
    if (!display || !image || !image->pixels || !front.open) {
        xdpy_error();
        return;
    }
    // The module's own record is used even if the caller passed another non-null pointer.
    Display* record = front.record ? front.record : display;
    // The record is fitted to the frame before the backend draws with it. Capturing takes the
    // frame itself, so the files have the frame's size at any zoom.
    front.backend->fit(record, image);
    if (presented && front.capture) capture_frame(image);
    front.backend->show(record, image);
}

void xdpy_present(Display* display, const Image* image) { xdpy_show(display, image, true); }
void xdpy_show_again(Display* display, const Image* image) { xdpy_show(display, image, false); }

void xdpy_close(Display** display)
{
    // Only the record now open can be closed; a second close through another copy of the pointer
    // is reported and frees nothing.
    if (!display || !*display || *display != front.record) {
        xdpy_error();
        return;
    }
    // The backend closes first, while the record still exists.
    front.backend->close();
    front.open = false;
    std::free(*display);
    front.record = nullptr;
    *display = nullptr;
}

bool xdpy_is_display(const Display* display)
{
    // Compares addresses only, so a pointer to an already freed record is never read through.
    if (display && display == front.record) return true;
    xdpy_error();
    return false;
}

bool xdpy_same_display(const Display* a, const Display* b)
{
    // There is one record at most, so two pointers that both pass are equal without a further
    // comparison. The first failure ends the check, giving one report.
    return xdpy_is_display(a) && xdpy_is_display(b);
}

const char* xdpy_name(const Display* display)
{
    // Called just for its error report; the name is empty either way.
    xdpy_is_display(display);
    return "";
}

void xdpy_set_capture(Display* display, bool on)
{
    // Lasts until the next open, which takes the setting from its config again.
    if (!xdpy_is_display(display)) return;
    front.capture = on;
}

// Handed to the current backend whether or not a display is open, unlike the fullscreen toggle
// below, which does nothing until one is.
void xdpy_set_zoom(int32_t zoom) { front.backend->set_zoom(zoom); }
int32_t xdpy_zoom() { return front.backend->zoom(); }

void xdpy_set_fullscreen(bool on) { front.backend->set_fullscreen(on); }
bool xdpy_fullscreen() { return front.backend->fullscreen(); }

void xdpy_toggle_fullscreen()
{
    if (front.open) front.backend->set_fullscreen(!front.backend->fullscreen());
}

void xdpy_to_frame(int32_t* x, int32_t* y)
{
    // Converts in place; if either pointer is null, neither value changes.
    if (x && y) front.backend->to_frame(x, y);
}

// With nothing open the answer is false without asking the backend, here and for shared memory;
// the handles and the name below are asked of it regardless.
bool xdpy_close_requested() { return front.open && front.backend->close_requested(); }
bool xdpy_uses_shm() { return front.open && front.backend->uses_shm(); }
void* xdpy_connection() { return front.backend->connection(); }
unsigned long xdpy_window() { return front.backend->window(); }
const char* xdpy_display_name() { return front.backend->display_name(); }
void xdpy_sleep(int32_t microseconds) { front.backend->sleep(microseconds); }

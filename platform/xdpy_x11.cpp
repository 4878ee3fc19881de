// The display on an X server: the window, its properties for the desktop,
// zoom and fullscreen, the frame's road into the window, through shared
// memory (MIT-SHM) where the server allows it, else through the socket, and
// the window's key and pointer events. Or, for a screen saver, a window of
// another client that the frames are drawn into and that is left as it is.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/hugepool.h"
#include "image/pnm.h"
#include "platform/pixcopy.h"
#include "platform/xdpy_backend.h"
#include "platform/xkbd.h"
#include "platform/xnames.h"
#include "platform/xptr.h"

#ifdef QUON_HAVE_XSHM
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace {

constexpr uint32_t BORDER_PIXEL = 0xFFFFFF;
// Black from the start: before the first frame and around a frame scaled
// into a window of another size, as the frame's own border is.
constexpr uint32_t BACKGROUND_PIXEL = 0x000000;
constexpr int BORDER_WIDTH = 2;

// Where the window is on the screen: its inside, in root coordinates.
struct WindowPlace {
    int x, y, width, height;
};

// Where the frame sits in the window: its scale and the black border left
// and above it.
struct Placement {
    int32_t scale;
    int32_t x;
    int32_t y;
};

struct X11State {
    XDisplay* connection;
    Window window;
    Window root;
    int screen;
    GC gc;
    Visual* visual;
    int depth;
    PixelLayout layout;
    XWindowAttributes attributes;
    XImage* transfer;
    Placement placement = {1, 0, 0};   // of the last frame shown
    bool framed;           // the last frame lay inside a black border
    int32_t zoom = 1;
    int32_t asked_width;   // the size last asked for the window: the zoom's
    int32_t asked_height;
    bool fullscreen;       // asked of the window manager
    WindowPlace before_fullscreen;   // where fullscreen's end puts the window back
    const Image* last_frame;   // the frame last shown: the road keeps it whole until the next
    bool fullscreen_refusal_said;
    bool close_requested;
    bool window_state_stale;   // attributes to be asked again: a new window, or a structure event
    Atom wm_protocols;
    Atom wm_delete_window;
    // Shared memory: usable until attaching fails; the segment of the
    // transfer image, and whether the server still reads from it.
    bool shm_usable;
    bool transfer_in_shm;
    bool put_pending;
    int completion_type;
#ifdef QUON_HAVE_XSHM
    XShmSegmentInfo segment;
#endif
    // Errors expected by the request in flight (attaching the segment):
    // recorded here instead of reported.
    bool catching;
    int caught;
    // A window given to draw into (a screen saver's): not ours to change.
    bool given;
    bool lost;                   // destroyed, or the connection lost: nothing more is drawn
    int given_width;                   // the window's size when its border was last filled
    int given_height;
    void (*window_lost)(XdpyLoss why);
    int32_t divisor = 1;               // of a frame larger than the given window: every Nth pixel
    Image* reduced;                    // the frame reduced so
};

X11State x11;

int root_depth() { return x11.connection ? DefaultDepth(x11.connection, 0) : 24; }

// A lost connection cannot be ridden out: every later call would fail. Say so
// in one line, rather than Xlib's several lines or a spin on a dead socket;
// the run then ends through its frame loop (a recording is finished by the
// driver), Xlib returning from every call, as its exit handler lets it.
int connection_lost(XDisplay* connection)
{
    static bool said = false;
    if (!said) std::fprintf(stderr, "quondemo: lost the connection to the X display \"%s\"\n", DisplayString(connection));
    said = true;
    std::fflush(stdout);
    return 0;   // on to connection_lost_exit
}

// The window gone: drawing stops, and the driver ends the run at its next
// frame.
void lose_window(XdpyLoss why)
{
    if (x11.lost) return;
    x11.lost = true;
    if (why == XdpyLoss::window_destroyed && x11.given)
        std::fprintf(stderr, "quondemo: the window 0x%lx was destroyed; the demo ends\n", x11.window);
    else if (why == XdpyLoss::window_destroyed)
        std::fprintf(stderr, "quondemo: the window was destroyed by another X client\n");
    x11.window = 0;
    x11.put_pending = false;   // no completion comes any more
    if (x11.window_lost) x11.window_lost(why);
}

// Xlib's exit handler: instead of exit(), the end through the driver.
void connection_lost_exit(XDisplay*, void*) { lose_window(XdpyLoss::connection_lost); }

// A refused request (the window shrunk by the user under a put, say) costs
// one frame, not the program: Xlib's default handler would end it. Only a
// window that another client destroyed cannot come back: then the program
// ends, in one line.
int request_refused(XDisplay*, XErrorEvent* error)
{
    if (x11.catching) {
        x11.caught = error->error_code;
        return 0;
    }
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && x11.window &&
        error->resourceid == x11.window) {
        lose_window(XdpyLoss::window_destroyed);
        return 0;
    }
    xdpy_error();
    return 0;
}

// The pixel layout of the server's default visual, or a line and exit: the
// frames could only be shown wrong (or written past the transfer image).
void take_pixel_layout()
{
    const char* why = nullptr;
    int bits_per_pixel = 0;
    int count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(x11.connection, &count)) {
        for (int i = 0; i < count; i++)
            if (formats[i].depth == x11.depth) bits_per_pixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    if (x11.visual->c_class != TrueColor)
        why = "not TrueColor";
    else if (bits_per_pixel != 16 && bits_per_pixel != 32)
        why = "not 16 or 32 bits per pixel";
    else {
        const bool ours = ImageByteOrder(x11.connection) == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
        if (!pixcopy_layout(&x11.layout, bits_per_pixel / 8, static_cast<uint32_t>(x11.visual->red_mask),
                            static_cast<uint32_t>(x11.visual->green_mask),
                            static_cast<uint32_t>(x11.visual->blue_mask), !ours))
            why = "channel masks it cannot use";
    }
    if (!why) return;
    char whose[64] = "";
    if (x11.given) std::snprintf(whose, sizeof whose, "window 0x%lx on the ", x11.window);
    std::fprintf(stderr,
                 "quondemo: the %sX display \"%s\" has a visual of depth %d, %d bits per pixel, %s; "
                 "quondemo shows its frames on TrueColor visuals of 16 or 32 bits per pixel only\n",
                 whose, DisplayString(x11.connection), x11.depth, bits_per_pixel, why);
    std::fflush(stdout);
    std::exit(1);
}

Atom atom(const char* name) { return XInternAtom(x11.connection, name, False); }

// The icon from the parts of the program's pictures that the configuration
// names, in _NET_WM_ICON's layout: width, height, then ARGB pixels, for each
// size; black is transparent.
void set_icon(const XdpyIconPart (&parts)[2])
{
    std::vector<unsigned long> data;
    for (const XdpyIconPart& part : parts) {
        if (!part.picture) continue;
        data.push_back(static_cast<unsigned long>(part.side));
        data.push_back(static_cast<unsigned long>(part.side));
        for (int32_t y = 0; y < part.side; y++)
            for (int32_t x = 0; x < part.side; x++) {
                const uint32_t p = img_get_pixel(part.picture, part.x + x, part.y + y) & 0xFFFFFF;
                data.push_back(p ? 0xFF000000ul | p : 0);
            }
    }
    if (data.empty()) return;
    XChangeProperty(x11.connection, x11.window, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// What desktops read: the class, the process and its machine, the icon, and
// the close button's protocol.
void set_desktop_properties(const XdpyConfig& config)
{
    XClassHint hint;
    hint.res_name = const_cast<char*>("quondemo");
    hint.res_class = const_cast<char*>("Quondemo");
    XSetClassHint(x11.connection, x11.window, &hint);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine;
        char* list[] = {host};
        if (XStringListToTextProperty(list, 1, &machine)) {
            XSetWMClientMachine(x11.connection, x11.window, &machine);
            XFree(machine.value);
        }
    }
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(x11.connection, x11.window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    set_icon(config.icon);
    // A position asked for is the window's own, not its frame's: a new zoom
    // then keeps the window's centre under a window manager too. The window
    // is placed by the program (centred on the screen), and never smaller
    // than a frame.
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PWinGravity | PPosition | USPosition | PSize | PMinSize;
        hints->win_gravity = StaticGravity;
        hints->x = x11.before_fullscreen.x - BORDER_WIDTH;
        hints->y = x11.before_fullscreen.y - BORDER_WIDTH;
        hints->width = x11.before_fullscreen.width;
        hints->height = x11.before_fullscreen.height;
        hints->min_width = std::max(config.width, 1);
        hints->min_height = std::max(config.height, 1);
        XSetWMNormalHints(x11.connection, x11.window, hints);
        XFree(hints);
    }
    x11.wm_protocols = atom("WM_PROTOCOLS");
    x11.wm_delete_window = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(x11.connection, x11.window, &x11.wm_delete_window, 1);
}

// A window manager that keeps EWMH's promise: its check window names
// itself, and its supported list holds the fullscreen state.
bool wm_supports_fullscreen()
{
    auto window_property = [](Window window, Atom name, Atom type, std::vector<unsigned long>* out) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        x11.catching = true;
        x11.caught = 0;
        const int status = XGetWindowProperty(x11.connection, window, name, 0, 1024, False, type, &actual, &format,
                                              &count, &after, &value);
        x11.catching = false;
        const bool ok = status == Success && x11.caught == 0 && value && actual == type && format == 32;
        if (ok) out->assign(reinterpret_cast<unsigned long*>(value), reinterpret_cast<unsigned long*>(value) + count);
        if (value) XFree(value);
        return ok && !out->empty();
    };
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    std::vector<unsigned long> wm, self, supported;
    if (!window_property(x11.root, check, XA_WINDOW, &wm)) return false;
    if (!window_property(static_cast<Window>(wm[0]), check, XA_WINDOW, &self) || self[0] != wm[0]) return false;
    if (!window_property(x11.root, atom("_NET_SUPPORTED"), XA_ATOM, &supported)) return false;
    const Atom fullscreen = atom("_NET_WM_STATE_FULLSCREEN");
    return std::find(supported.begin(), supported.end(), fullscreen) != supported.end();
}

bool fullscreen_possible()
{
    if (wm_supports_fullscreen()) return true;
    if (!x11.fullscreen_refusal_said) {
        std::fprintf(stderr, "quondemo: fullscreen needs a window manager that supports "
                             "_NET_WM_STATE_FULLSCREEN; there is none, the window stays as it is\n");
        x11.fullscreen_refusal_said = true;
    }
    return false;
}

// EWMH: a mapped window asks the window manager through the root window.
void send_fullscreen(bool on)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x11.window;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;   // add / remove
    event.xclient.data.l[1] = static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN"));
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;   // from a normal application
    XSendEvent(x11.connection, x11.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x11.connection);
}

// The window's inside on the screen now (a round trip or two).
WindowPlace window_place()
{
    XWindowAttributes attributes;
    XGetWindowAttributes(x11.connection, x11.window, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(x11.connection, x11.window, x11.root, 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// The window's inside to `place`. The position asked is where the window
// with the border it was made with would start (StaticGravity): a window
// manager that takes the border away still puts the inside at the place.
void move_to(const WindowPlace& place)
{
    XMoveResizeWindow(x11.connection, x11.window, place.x - BORDER_WIDTH, place.y - BORDER_WIDTH,
                      static_cast<unsigned>(std::max(place.width, 1)), static_cast<unsigned>(std::max(place.height, 1)));
    XFlush(x11.connection);
}

// What lies around the inside: the window manager's frame
// (_NET_FRAME_EXTENTS: left, right, top, bottom), else the border.
void frame_extents(long (&extents)[4])
{
    for (long& e : extents) e = BORDER_WIDTH;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(x11.connection, x11.window, atom("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &actual,
                           &format, &count, &after, &value) == Success &&
        value && actual == XA_CARDINAL && format == 32 && count == 4)
        for (int i = 0; i < 4; i++) extents[i] = reinterpret_cast<long*>(value)[i];
    if (value) XFree(value);
}

// Shared memory only makes sense when client and server share the machine.
bool shm_allowed()
{
#ifdef QUON_HAVE_XSHM
    const char* off = std::getenv("QUON_NO_SHM");
    if (off && *off && std::strcmp(off, "0") != 0) return false;
    const char* name = DisplayString(x11.connection);
    const bool local = name[0] == ':' || std::strncmp(name, "unix:", 5) == 0;
    return local && XShmQueryExtension(x11.connection);
#else
    return false;
#endif
}

// The server may still read the segment of the last put: wait for its
// completion event (a round trip after a long silence).
void wait_for_put()
{
#ifdef QUON_HAVE_XSHM
    if (!x11.put_pending) return;
    XEvent event;
    // A connection lost meanwhile leaves the socket readable and no event
    // to take: its handler ends the wait.
    while (x11.put_pending && !x11.lost && !XCheckTypedEvent(x11.connection, x11.completion_type, &event)) {
        pollfd ready = {ConnectionNumber(x11.connection), POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            // After a round trip the server has done the put, whatever came
            // of its event.
            XSync(x11.connection, False);
            XCheckTypedEvent(x11.connection, x11.completion_type, &event);
            break;
        }
    }
    x11.put_pending = false;
#endif
}

// Whether an event waits, after one flush and one read of the connection.
// Each check below that finds nothing reads the connection again: with
// nothing queued they are left out, a few system calls less every frame.
// The completion of the last put, usually there by then, is taken here.
bool events_waiting()
{
    const int queued = XEventsQueued(x11.connection, QueuedAfterFlush);
#ifdef QUON_HAVE_XSHM
    if (queued == 1 && x11.put_pending) {
        XEvent event;
        XPeekEvent(x11.connection, &event);
        if (event.type != x11.completion_type) return true;
        XNextEvent(x11.connection, &event);
        x11.put_pending = false;
        return false;
    }
#endif
    return queued > 0;
}

// The window's structure events (resized, moved, mapped, unmapped,
// reparented) say that its state may have changed; each is taken, or they
// would pile up.
void take_structure_events()
{
    XEvent event;
    while (x11.window && XCheckWindowEvent(x11.connection, x11.window, StructureNotifyMask, &event)) {
        x11.window_state_stale = true;
        if (event.type == DestroyNotify) lose_window(XdpyLoss::window_destroyed);
    }
}

// The window's size and whether it is viewable, asked of the server (a
// round trip) only when a structure event came since it was last asked.
void take_window_state()
{
    if (events_waiting()) take_structure_events();
    if (!x11.window_state_stale) return;
    XGetWindowAttributes(x11.connection, x11.window, &x11.attributes);
    x11.window_state_stale = false;
}

void drop_transfer()
{
    if (!x11.transfer) return;
    wait_for_put();
#ifdef QUON_HAVE_XSHM
    if (x11.transfer_in_shm) {
        XShmDetach(x11.connection, &x11.segment);
        XSync(x11.connection, False);
        shmdt(x11.segment.shmaddr);
        x11.transfer->data = nullptr;
        XDestroyImage(x11.transfer);
        x11.transfer = nullptr;
        x11.transfer_in_shm = false;
        return;
    }
#endif
    hugepool_free(x11.transfer->data);
    x11.transfer->data = nullptr;
    XDestroyImage(x11.transfer);
    x11.transfer = nullptr;
}

#ifdef QUON_HAVE_XSHM
// The transfer image in a shared segment the server attaches; null when it
// refuses (a display that is not really local answers with an error).
XImage* shm_transfer(unsigned width, unsigned height)
{
    XImage* image = XShmCreateImage(x11.connection, x11.visual, static_cast<unsigned>(x11.depth), ZPixmap, nullptr,
                                    &x11.segment, width, height);
    if (!image) return nullptr;
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
    x11.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (x11.segment.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    void* address = shmat(x11.segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(x11.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    x11.segment.shmaddr = image->data = static_cast<char*>(address);
    x11.segment.readOnly = False;
    XSync(x11.connection, False);
    x11.catching = true;
    x11.caught = 0;
    const bool attached = XShmAttach(x11.connection, &x11.segment);
    XSync(x11.connection, False);
    x11.catching = false;
    // Marked for removal now, it goes when both sides have let go, even if
    // the program is killed.
    shmctl(x11.segment.shmid, IPC_RMID, nullptr);
    if (!attached || x11.caught) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    x11.completion_type = XShmGetEventBase(x11.connection) + ShmCompletion;
    return image;
}
#endif

// A transfer image of the given size, in shared memory where possible.
bool make_transfer(unsigned width, unsigned height)
{
#ifdef QUON_HAVE_XSHM
    if (x11.shm_usable) {
        x11.transfer = shm_transfer(width, height);
        if (x11.transfer) {
            x11.transfer_in_shm = true;
            return true;
        }
        x11.shm_usable = false;   // the socket from now on
    }
#endif
    x11.transfer = XCreateImage(x11.connection, x11.visual, static_cast<unsigned>(x11.depth), ZPixmap, 0, nullptr,
                                width, height, 32, 0);
    if (!x11.transfer) return false;
    x11.transfer->data = static_cast<char*>(
        hugepool_buffer(static_cast<size_t>(x11.transfer->bytes_per_line) * height));
    if (!x11.transfer->data) {
        XDestroyImage(x11.transfer);
        x11.transfer = nullptr;
        return false;
    }
    return true;
}

// The scale and border of a frame in the window as it is now: the zoom in a
// window of the zoom's size; in any other (fullscreen, maximised, tiled,
// dragged), the largest scale that fits, centred.
Placement place(const Image* frame)
{
    if (!x11.fullscreen && x11.attributes.width == frame->width * x11.zoom &&
        x11.attributes.height == frame->height * x11.zoom)
        return {x11.zoom, 0, 0};
    const int32_t fit = std::min(x11.attributes.width / std::max(frame->width, 1),
                                 x11.attributes.height / std::max(frame->height, 1));
    const int32_t scale = std::clamp(fit, 1, XDPY_MAX_ZOOM);
    return {scale, std::max(0, (x11.attributes.width - frame->width * scale) / 2),
            std::max(0, (x11.attributes.height - frame->height * scale) / 2)};
}

// The frame into the transfer image (sized for it at the placement's
// scale) and on into the window.
void put_frame(const Image* frame, const Placement& placement)
{
    const unsigned width = static_cast<unsigned>(x11.transfer->width);
    const unsigned height = static_cast<unsigned>(x11.transfer->height);
    XFlush(x11.connection);
    wait_for_put();
    pixcopy_frame(frame, &x11.layout, placement.scale, reinterpret_cast<uint8_t*>(x11.transfer->data),
                  static_cast<size_t>(x11.transfer->bytes_per_line));
#ifdef QUON_HAVE_XSHM
    if (x11.transfer_in_shm) {
        XShmPutImage(x11.connection, x11.window, x11.gc, x11.transfer, 0, 0, placement.x, placement.y, width, height,
                     True);
        x11.put_pending = true;
        XFlush(x11.connection);
        return;
    }
#endif
    XPutImage(x11.connection, x11.window, x11.gc, x11.transfer, 0, 0, placement.x, placement.y, width, height);
    XFlush(x11.connection);
}

// --- A window given to draw into (a screen saver's) -----------------------

[[noreturn]] void refuse_given(const char* what)
{
    std::fprintf(stderr, "quondemo: the window 0x%lx on the X display \"%s\" %s\n", x11.window,
                 DisplayString(x11.connection), what);
    std::fflush(stdout);
    std::exit(1);
}

// Another client's window: checked, its visual taken as it is, and only its
// structure and exposures selected (a second client asking for its buttons
// would be refused: the daemon has them).
bool open_given(const XdpyConfig& config)
{
    x11.window = config.given_window ? config.given_window : x11.root;
    // Selected before its size is read, no resize goes unseen.
    XSync(x11.connection, False);
    x11.catching = true;
    x11.caught = 0;
    XSelectInput(x11.connection, x11.window, StructureNotifyMask | ExposureMask);
    const Status found = XGetWindowAttributes(x11.connection, x11.window, &x11.attributes);
    XSync(x11.connection, False);
    x11.catching = false;
    if (!found || x11.caught) refuse_given("is not there");
    if (x11.attributes.c_class == InputOnly) refuse_given("is input-only: nothing can be drawn in it");
    x11.visual = x11.attributes.visual;
    x11.depth = x11.attributes.depth;
    take_pixel_layout();
    x11.gc = XCreateGC(x11.connection, x11.window, 0, nullptr);
    XSetForeground(x11.connection, x11.gc, 0);   // black in every TrueColor layout: the border
    x11.placement = {1, 0, 0};
    x11.divisor = 1;
    x11.given_width = x11.given_height = 0;     // the first frame fills the border
    x11.shm_usable = shm_allowed();
    x11.window_state_stale = false;
    return true;
}

void given_record(Display* record)
{
    record->depth = x11.depth;
    record->width = x11.attributes.width;
    record->height = x11.attributes.height;
}

// The largest scale that fits, centred; in a window smaller than the frame,
// the smallest divisor that fits the whole frame.
Placement place_given(const Image* frame, int32_t* divisor)
{
    const int32_t w = std::max(x11.attributes.width, 1), h = std::max(x11.attributes.height, 1);
    const int32_t fw = std::max(frame->width, 1), fh = std::max(frame->height, 1);
    const int32_t fit = std::min(w / fw, h / fh);
    const int32_t scale = std::clamp(fit, 1, XDPY_MAX_ZOOM);
    *divisor = fit >= 1 ? 1 : std::max((fw + w - 1) / w, (fh + h - 1) / h);
    const int32_t shown_w = (fw + *divisor - 1) / *divisor * scale, shown_h = (fh + *divisor - 1) / *divisor * scale;
    return {scale, (w - shown_w) / 2, (h - shown_h) / 2};
}

// Every Nth pixel of every Nth row, from the first: the whole frame.
const Image* reduce(const Image* frame, int32_t divisor)
{
    if (!x11.reduced) x11.reduced = img_new();
    if (!x11.reduced) return nullptr;
    const int32_t w = (frame->width + divisor - 1) / divisor, h = (frame->height + divisor - 1) / divisor;
    if (x11.reduced->width != w || x11.reduced->height != h) img_resize(x11.reduced, w, h);
    if (!x11.reduced->pixels) return nullptr;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            x11.reduced->pixels[x + y * w] = frame->pixels[x * divisor + y * divisor * frame->width];
    return x11.reduced;
}

// Black around the frame: the window's own background is the daemon's.
void fill_given_border()
{
    const int w = x11.attributes.width, h = x11.attributes.height;
    const int x0 = x11.placement.x, y0 = x11.placement.y;
    const int fw = x11.transfer->width, fh = x11.transfer->height;
    const int boxes[4][4] = {{0, 0, w, y0}, {0, y0 + fh, w, h - y0 - fh}, {0, y0, x0, fh}, {x0 + fw, y0, w - x0 - fw, fh}};
    for (const auto& box : boxes)
        if (box[2] > 0 && box[3] > 0)
            XFillRectangle(x11.connection, x11.window, x11.gc, box[0], box[1], static_cast<unsigned>(box[2]),
                           static_cast<unsigned>(box[3]));
    x11.given_width = w;
    x11.given_height = h;
}

void show_given(const Image* frame)
{
    if (x11.lost) return;
    take_window_state();
    if (x11.lost || x11.attributes.map_state != IsViewable) return;
    int32_t divisor = 1;
    const Placement placement = place_given(frame, &divisor);
    const Image* shown = divisor > 1 ? reduce(frame, divisor) : frame;
    if (!shown) {
        xdpy_error();
        return;
    }
    const unsigned width = static_cast<unsigned>(shown->width * placement.scale);
    const unsigned height = static_cast<unsigned>(shown->height * placement.scale);
    if (x11.transfer && (static_cast<unsigned>(x11.transfer->width) != width ||
                         static_cast<unsigned>(x11.transfer->height) != height))
        drop_transfer();
    const bool moved = !x11.transfer || placement.scale != x11.placement.scale || placement.x != x11.placement.x ||
                       placement.y != x11.placement.y || x11.attributes.width != x11.given_width ||
                       x11.attributes.height != x11.given_height;
    if (!x11.transfer && !make_transfer(width, height)) {
        xdpy_error();
        return;
    }
    x11.placement = placement;
    x11.divisor = divisor;
    if (moved) fill_given_border();
    put_frame(shown, placement);
}

// --- The demo's own window -------------------------------------------------

bool x11_open(Display*, const XdpyConfig& config)
{
    x11.given = config.into_given_window;
    x11.window_lost = config.window_lost;
    x11.lost = false;
    if (!x11.connection) {
        x11.connection = XOpenDisplay(nullptr);
        if (!x11.connection) return false;
        XSetIOErrorHandler(connection_lost);
        XSetIOErrorExitHandler(x11.connection, connection_lost_exit, nullptr);
        XSetErrorHandler(request_refused);
        // Room for a whole frame in the socket: a put of 256 KiB then goes out
        // in one write instead of waiting half-way for the server to read
        // (measured: ~60 us less CPU a frame on Xvfb). The kernel keeps its
        // own cap; a refusal leaves the default.
        const int frame_room = 1 << 20;
        setsockopt(ConnectionNumber(x11.connection), SOL_SOCKET, SO_SNDBUF, &frame_room, sizeof frame_room);
    }
    x11.screen = DefaultScreen(x11.connection);
    x11.root = RootWindow(x11.connection, x11.screen);
    if (x11.given) return open_given(config);
    x11.zoom = std::clamp(config.zoom, 1, XDPY_MAX_ZOOM);
    // A window larger than the screen would be mostly off it.
    const int32_t fits = std::max(1, std::min(DisplayWidth(x11.connection, x11.screen),
                                              DisplayHeight(x11.connection, x11.screen)) / std::max(config.width, 1));
    if (x11.zoom > fits) {
        std::fprintf(stderr, "quondemo: zoom %d does not fit the %d x %d screen; zoom %d, the largest that does\n",
                     x11.zoom, DisplayWidth(x11.connection, x11.screen), DisplayHeight(x11.connection, x11.screen),
                     fits);
        x11.zoom = fits;
    }
    x11.gc = DefaultGC(x11.connection, x11.screen);
    x11.visual = DefaultVisual(x11.connection, x11.screen);
    x11.depth = DefaultDepth(x11.connection, x11.screen);
    take_pixel_layout();
    // At the zoom's size from the start, centred on the screen.
    const int w = std::max(config.width, 1) * x11.zoom, h = std::max(config.height, 1) * x11.zoom;
    x11.before_fullscreen = {(DisplayWidth(x11.connection, x11.screen) - w) / 2,
                             (DisplayHeight(x11.connection, x11.screen) - h) / 2, w, h};
    x11.window = XCreateSimpleWindow(x11.connection, x11.root, x11.before_fullscreen.x - BORDER_WIDTH,
                                     x11.before_fullscreen.y - BORDER_WIDTH, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), BORDER_WIDTH, BORDER_PIXEL, BACKGROUND_PIXEL);
    if (!x11.window) return false;
    x11.framed = false;
    x11.fullscreen = config.fullscreen;
    x11.placement = {x11.zoom, 0, 0};
    x11.last_frame = nullptr;
    x11.asked_width = w;
    x11.asked_height = h;
    set_desktop_properties(config);
    XStoreName(x11.connection, x11.window, "QUONVIEW");
    // Asked for at start, fullscreen is the window's state before it maps.
    if (x11.fullscreen) {
        x11.fullscreen = fullscreen_possible();
        if (x11.fullscreen) {
            const Atom state = atom("_NET_WM_STATE_FULLSCREEN");
            XChangeProperty(x11.connection, x11.window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&state), 1);
        }
    }
    x11.shm_usable = shm_allowed();
    XFlush(x11.connection);
    XMapWindow(x11.connection, x11.window);
    XRaiseWindow(x11.connection, x11.window);
    XFlush(x11.connection);
    // Exposures too: a window uncovered while nothing is presented (the
    // demo paused) gets its last frame back.
    XSelectInput(x11.connection, x11.window, XDPY_EVENT_MASK | ExposureMask | StructureNotifyMask);
    x11.window_state_stale = true;
    return true;
}

void x11_resize(Display* record, int32_t width, int32_t height)
{
    if (x11.given) return given_record(record);
    if (!x11.connection || !x11.window) {
        xdpy_error();
        return;
    }
    const int32_t w = width * x11.zoom;
    const int32_t h = height * x11.zoom;
    // Asked again for the same size, the window keeps the one it was given
    // meanwhile (by the window manager, or by hand).
    if (w != x11.asked_width || h != x11.asked_height)
        XResizeWindow(x11.connection, x11.window, static_cast<unsigned>(std::max(w, 1)),
                      static_cast<unsigned>(std::max(h, 1)));
    x11.asked_width = w;
    x11.asked_height = h;
    XFlush(x11.connection);
    record->depth = root_depth();
    record->width = w;
    record->height = h;
    XFlush(x11.connection);
}

// A new zoom (or frame size) gives the window its size about the centre
// it had, kept on the screen. A size the window manager or the user gave
// stays: the frame is scaled into it (see place); in fullscreen the window
// manager sets the size.
void x11_fit(Display* record, const Image* frame)
{
    if (x11.given) return given_record(record);
    if (x11.fullscreen) return;
    const int32_t w = frame->width * x11.zoom;
    const int32_t h = frame->height * x11.zoom;
    if (w == x11.asked_width && h == x11.asked_height) return;
    // The show asks the window's state again: a few round trips only to move it.
    const WindowPlace now = window_place();
    long extents[4];
    frame_extents(extents);
    // The window's inside about its old centre, its frame all on the screen
    // where it fits (else its top left).
    auto keep = [](int at, int old_size, int size, int room, long before, long after) {
        const int low = static_cast<int>(before), high = room - size - static_cast<int>(after);
        return std::clamp(at + old_size / 2 - size / 2, low, std::max(low, high));
    };
    move_to({keep(now.x, now.width, w, DisplayWidth(x11.connection, x11.screen), extents[0], extents[1]),
             keep(now.y, now.height, h, DisplayHeight(x11.connection, x11.screen), extents[2], extents[3]), w, h});
    x11.asked_width = w;
    x11.asked_height = h;
    record->depth = root_depth();
    record->width = w;
    record->height = h;
    x11.attributes.width = w;
    x11.attributes.height = h;
}

void x11_show(Display*, const Image* frame)
{
    if (x11.given) return show_given(frame);
    if (x11.lost) return;
    x11.last_frame = frame;
    take_window_state();
    if (x11.lost || x11.attributes.map_state != IsViewable) return;

    const Placement placement = place(frame);
    const bool framed = x11.attributes.width != frame->width * placement.scale ||
                        x11.attributes.height != frame->height * placement.scale;
    if (placement.scale != x11.placement.scale || placement.x != x11.placement.x ||
        placement.y != x11.placement.y || framed != x11.framed) {
        // Black around a centred frame; the old picture, elsewhere, goes.
        x11.framed = framed;
        if (framed) XClearWindow(x11.connection, x11.window);
        x11.placement = placement;
    }
    const unsigned width = static_cast<unsigned>(frame->width * placement.scale);
    const unsigned height = static_cast<unsigned>(frame->height * placement.scale);
    // The transfer image follows the frame's size and scale.
    if (x11.transfer && (static_cast<unsigned>(x11.transfer->width) != width ||
                         static_cast<unsigned>(x11.transfer->height) != height))
        drop_transfer();
    if (!x11.transfer && !make_transfer(width, height)) {
        xdpy_error();
        return;
    }
    put_frame(frame, placement);
}

// A window given another size while nothing is presented (the demo
// paused) shows the last frame at once, scaled into it.
void follow_window_change()
{
    if (!x11.window_state_stale || !x11.last_frame) return;
    take_window_state();
    const Placement placement = place(x11.last_frame);
    if (placement.scale == x11.placement.scale && placement.x == x11.placement.x && placement.y == x11.placement.y)
        return;
    x11_show(nullptr, x11.last_frame);
}

void x11_close() { x11.window = 0; }

void* x11_connection() { return x11.connection; }
unsigned long x11_window() { return x11.window; }

void x11_set_zoom(int32_t zoom) { x11.zoom = std::clamp(zoom, 1, XDPY_MAX_ZOOM); }
int32_t x11_zoom() { return x11.zoom; }

void x11_set_fullscreen(bool on)
{
    if (x11.given) return;   // the daemon sizes its window
    if (!x11.connection || !x11.window) {
        x11.fullscreen = on;   // the start state, taken by the open
        return;
    }
    if (on == x11.fullscreen) return;
    if (on && !fullscreen_possible()) return;
    x11.fullscreen = on;
    if (on) x11.before_fullscreen = window_place();
    send_fullscreen(on);
    // Back from fullscreen, the window is where and as large as it was
    // (asked after the state, so the window manager takes it after its own).
    if (!on) move_to(x11.before_fullscreen);
}

bool x11_fullscreen() { return x11.fullscreen; }

void x11_to_frame(int32_t* x, int32_t* y)
{
    const Placement& p = x11.placement;
    // Rounded down, so that the border's last pixel is -1, not 0.
    auto down = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    *x = down(*x - p.x, p.scale) * x11.divisor;
    *y = down(*y - p.y, p.scale) * x11.divisor;
}

bool x11_close_requested()
{
    if (x11.close_requested || !x11.connection || !x11.window || !events_waiting()) return x11.close_requested;
    // Client messages come unasked; taken here, none piles up.
    XEvent event;
    while (XCheckTypedWindowEvent(x11.connection, x11.window, ClientMessage, &event))
        if (event.xclient.message_type == x11.wm_protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == x11.wm_delete_window)
            x11.close_requested = true;
    return x11.close_requested;
}

bool x11_uses_shm() { return x11.transfer ? x11.transfer_in_shm : x11.shm_usable; }

bool x11_ready() { return x11.connection && x11.window && !x11.lost; }

// The last frame again where the window was uncovered (the transfer image
// still holds it); the server has cleared to the background there.
void repaint_exposed()
{
    XEvent event;
    bool exposed = false;
    while (XCheckTypedWindowEvent(x11.connection, x11.window, Expose, &event)) exposed = true;
    if (!exposed || !x11.transfer) return;
    if (x11.given) fill_given_border();   // its background need not be black
    wait_for_put();
    XPutImage(x11.connection, x11.window, x11.gc, x11.transfer, 0, 0, x11.placement.x, x11.placement.y,
              static_cast<unsigned>(x11.transfer->width), static_cast<unsigned>(x11.transfer->height));
    XFlush(x11.connection);
}

// The program's key code of an X key: the few keys without text it reads
// by their symbol, the keypad's as the main ones; every other key by its text.
Key key_of(KeySym keysym, char text)
{
    switch (keysym) {
    case XK_Up:
    case XK_KP_Up: return Key::up;
    case XK_Down:
    case XK_KP_Down: return Key::down;
    case XK_Return:
    case XK_KP_Enter: return Key::return_key;
    case XK_F11: return Key::f11;
    default: return key_of_text(text);
    }
}

void x11_poll_key(Keyboard* keyboard)
{
    if (!x11_ready() || !events_waiting()) return;
    take_structure_events();   // while paused nothing is shown
    follow_window_change();
    repaint_exposed();
    XEvent event;
    // Mapping changes reach every client unasked (xdotool and layout
    // switchers cause them); each is taken, or they pile up for the run.
    while (XCheckTypedEvent(x11.connection, MappingNotify, &event)) XRefreshKeyboardMapping(&event.xmapping);
    // Releases are selected but never read; left queued, one would pile up
    // for every key pressed.
    while (XCheckWindowEvent(x11.connection, x11.window, KeyReleaseMask, &event)) {
    }
    if (!XCheckWindowEvent(x11.connection, x11.window, KeyPressMask, &event)) return;
    // Keys without text (Shift, cursor keys) leave the buffer as it was.
    KeySym keysym = NoSymbol;
    char text[9] = {};
    const int length = XLookupString(&event.xkey, text, 8, &keysym, nullptr);
    if (length > 0) std::memcpy(keyboard->text, text, 9);
    keyboard->keycode = static_cast<int32_t>(event.xkey.keycode);
    keyboard->key = key_of(keysym, length > 0 ? text[0] : 0);
}

Window blank_cursor_window = 0;   // the window that last received the blank cursor

void x11_hide_cursor()
{
    if (!x11_ready() || x11.given || x11.window == blank_cursor_window) return;
    blank_cursor_window = x11.window;
    Pixmap blank = XCreatePixmap(x11.connection, x11.window, 1, 1, 1);
    XColor colour{};
    Cursor cursor = XCreatePixmapCursor(x11.connection, blank, blank, &colour, &colour, 0, 0);
    XDefineCursor(x11.connection, x11.window, cursor);
    XFreePixmap(x11.connection, blank);
}

void x11_poll_pointer(Pointer* pointer)
{
    if (!x11_ready() || !events_waiting()) return;
    XEvent event;
    if (XCheckWindowEvent(x11.connection, x11.window, PointerMotionMask, &event)) {
        pointer->x = event.xmotion.x;
        pointer->y = event.xmotion.y;
        x11_to_frame(&pointer->x, &pointer->y);
    }
    if (XCheckWindowEvent(x11.connection, x11.window, ButtonPressMask | ButtonReleaseMask, &event)) {
        static const unsigned masks[] = {Button1Mask, Button2Mask, Button3Mask};
        const unsigned button = event.xbutton.button;
        if (button >= 1 && button <= 3) {
            const uint32_t bit = 1u << (button - 1);
            // The state is the one just before the event: a press finds the
            // button up and sets its bit, a release finds it down and clears it.
            if (event.xbutton.state & masks[button - 1])
                pointer->buttons &= ~bit;
            else
                pointer->buttons |= bit;
        }
    }
}

void x11_drain_pointer()
{
    constexpr long POINTER_EVENTS = 0x4C;   // button press, release and motion
    if (!x11_ready() || !events_waiting()) return;
    XEvent event;
    while (XCheckWindowEvent(x11.connection, x11.window, POINTER_EVENTS, &event)) {
    }
}

void x11_query_pointer(Pointer* pointer)
{
    if (!x11_ready()) return;
    Window root, child;
    int root_x, root_y, x, y;
    unsigned mask;
    if (XQueryPointer(x11.connection, x11.window, &root, &child, &root_x, &root_y, &x, &y, &mask)) {
        pointer->x = x;
        pointer->y = y;
        x11_to_frame(&pointer->x, &pointer->y);
        pointer->buttons = ((mask & Button1Mask) ? 1u : 0u) | ((mask & Button2Mask) ? 2u : 0u) |
                           ((mask & Button3Mask) ? 4u : 0u);
    }
}

const char* x11_display_name() { return XDisplayName(nullptr); }

void x11_sleep(int32_t microseconds)
{
    if (microseconds > 0) usleep(static_cast<useconds_t>(microseconds));
}

}  // namespace

const XdpyBackend XDPY_WINDOW_BACKEND = {
    x11_open,         x11_resize,       x11_fit,           x11_show,           x11_close,
    x11_set_zoom,     x11_zoom,         x11_set_fullscreen, x11_fullscreen,    x11_to_frame,
    x11_close_requested, x11_uses_shm,  x11_connection,    x11_window,        x11_display_name,
    x11_poll_key,     x11_poll_pointer, x11_drain_pointer, x11_hide_cursor,   x11_query_pointer,
    x11_sleep,
};

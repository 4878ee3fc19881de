/*
 * Finds a window by name on an X server, sends it the pause key and compares what it shows with
 * the newest frame file in a capture directory. Waiting is done by polling through one helper,
 * which both the window search and the pause use. A pixel comparison means something only after
 * the pause has settled, since otherwise the window may already be ahead of the last file.
 */
#include "e2e/display_support.h"

#include <X11/Xutil.h>

#include <bit>
#include <filesystem>
#include <thread>
#include <X11/keysym.h>

#include "assets/assets.h"
#include "driver/window_marks.h"
#include "image/pnm.h"

namespace e2e {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline, so a zero timeout still tests once and a condition met
    // during the final sleep counts.
    return done();
}

namespace {

// Depth first, the window itself before its children; 0 means no match. Recursion is needed
// because a window manager may put the window inside a frame of its own.
Window search(::Display* connection, Window under, const char* name)
{
    char* window_name = nullptr;
    if (XFetchName(connection, under, &window_name) && window_name) {
        const bool match = std::string(window_name) == name;
        XFree(window_name);
        if (match) return under;
    }
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(connection, under, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; i++) found = search(connection, children[i], name);
        if (children) XFree(children);
    }
    return found;
}

// A channel of an 8-bit value cut to a mask, as the server holds it.
unsigned long to_mask(uint32_t channel, unsigned long mask)
{
    // With mask 0xF800, shift is 11 and width 5, so 0xFF becomes 31 << 11 = 0xF800. The mask must
    // be one unbroken run of bits.
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    return width >= 8 ? static_cast<unsigned long>(channel) << (shift + width - 8)
                      : static_cast<unsigned long>(channel >> (8 - width)) << shift;
}

}  // namespace

// Windows may go while the tree is walked (a window manager's own); their
// errors are expected.
int ignore_error(::Display*, XErrorEvent*) { return 0; }

Window find_window_deep(::Display* connection, const char* name, std::chrono::milliseconds timeout)
{
    Window found = 0;
    // Errors of earlier requests still reach the usual handler; the second sync collects the
    // search's own errors before that handler returns.
    XSync(connection, False);
    auto* usual = XSetErrorHandler(ignore_error);
    eventually([&] { return (found = search(connection, DefaultRootWindow(connection), name)) != 0; }, timeout);
    XSync(connection, False);
    XSetErrorHandler(usual);
    return found;
}

Geometry geometry(::Display* connection, Window window)
{
    Geometry g;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection, window, &attributes)) return g;
    Window child;
    // The attributes give a position relative to the parent, so the origin is translated to root
    // coordinates.
    XTranslateCoordinates(connection, window, DefaultRootWindow(connection), 0, 0, &g.x, &g.y, &child);
    g.width = static_cast<unsigned>(attributes.width);
    g.height = static_cast<unsigned>(attributes.height);
    return g;
}

size_t capture_count(const std::string& dir)
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        n += entry.path().filename().string().rfind("frame-", 0) == 0;
    return n;
}

Image* last_capture(const std::string& dir)
{
    std::string last;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Directory order is unspecified, so the greatest name wins; that is the newest frame
        // while the numbers are zero-padded to one width. The caller destroys the image.
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0 && name > last) last = name;
    }
    return last.empty() ? nullptr : img_load_pnm((dir + "/" + last).c_str());
}

bool pause_and_settle(::Display* connection, Window window, const std::string& dir)
{
    // The key toggles, so the demo must be running, not paused.
    press_key(connection, window, XK_p);
    // Settled once half a second passes without a new frame.
    size_t seen = capture_count(dir);
    // Each new file restarts this clock, so success takes over 500 ms of quiet.
    auto since = std::chrono::steady_clock::now();
    return eventually([&] {
        const size_t now = capture_count(dir);
        if (now != seen) {
            seen = now;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since > 500ms;
    }, 20s);
}

long window_differs_from_frame(::Display* connection, Window window, unsigned width, unsigned height,
                               const Image* frame, int scale, int x0, int y0)
{
    // The window must be viewable and contain the whole area, or the server answers with an error.
    // -1 means nothing was compared, unlike 0 for no difference.
    XImage* shown = XGetImage(connection, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!shown || !frame) {
        if (shown) XDestroyImage(shown);
        return -1;
    }
    // Bits outside the channel masks are padding and must not count.
    const unsigned long all = shown->red_mask | shown->green_mask | shown->blue_mask;
    long differing = 0;
    const HelpPanel mark = window_marks_pause_area();
    for (int y = 0; y < static_cast<int>(height); y++)
        for (int x = 0; x < static_cast<int>(width); x++) {
            // The pause mark's area is in frame pixels: at scale 2, x 10 and width 20 skip fx 20
            // to 59.
            const int fx = x - x0, fy = y - y0;
            if (fx >= mark.x * scale && fy >= mark.y * scale && fx < (mark.x + mark.width) * scale &&
                fy < (mark.y + mark.height) * scale)
                continue;
            // Around the scaled frame black is expected. The range test precedes the division
            // because -1 / 3 is 0 and would pick column 0.
            uint32_t rgb = 0;
            if (fx >= 0 && fy >= 0 && fx < frame->width * scale && fy < frame->height * scale)
                rgb = frame->pixels[static_cast<size_t>(fy / scale) * static_cast<size_t>(frame->width) +
                                    static_cast<size_t>(fx / scale)];
            const unsigned long want = to_mask((rgb >> 16) & 0xFF, shown->red_mask) |
                                       to_mask((rgb >> 8) & 0xFF, shown->green_mask) |
                                       to_mask(rgb & 0xFF, shown->blue_mask);
            differing += (XGetPixel(shown, x, y) & all) != want;
        }
    XDestroyImage(shown);
    return differing;
}

bool sprite_drawn_at(const Image* frame, int x, int y)
{
    Image* arrow = img_from_pnm(asset_pointer.data, asset_pointer.size);
    if (!arrow || !frame) {
        img_destroy(&arrow);
        return false;
    }
    int drawn = 0, in_place = 0;
    for (int ay = 0; ay < arrow->height; ay++)
        for (int ax = 0; ax < arrow->width; ax++) {
            const uint32_t p = img_get_pixel(arrow, ax, ay);
            // Zero pixels of the arrow are transparent and prove nothing about the frame.
            if (!p) continue;
            drawn++;
            in_place += img_get_pixel(frame, x + ax, y + ay) == p;
        }
    img_destroy(&arrow);
    // One differing pixel fails; the minimum keeps a nearly empty arrow from matching everywhere.
    return drawn > 10 && in_place == drawn;
}

}  // namespace e2e

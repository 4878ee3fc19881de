// The display on a Wayland compositor: one toplevel window through libdecor
// (the compositor's title bar where it offers one, libdecor's own where it
// does not), the frame drawn into shared-memory buffers at the largest
// integer block of physical pixels, the keys through xkbcommon and the
// pointer. The compositor never holds the demo up: a frame is committed
// when the compositor has asked for one (its frame callback), and the last
// frame given waits for that; every event is read in the host's sleep
// between steps and in the key poll, never in a blocking call.
// The browser build takes every platform unit; this one is the native
// build's, with libwayland.
#ifdef QUON_HAVE_WAYLAND
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>

#include <libdecor.h>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "fractional-scale-v1-client.h"
#include "platform/pixcopy.h"
#include "platform/wlkeys.h"
#include "platform/wlplace.h"
#include "platform/xdpy_backend.h"
#include "platform/xkbd.h"
#include "platform/xptr.h"
#include "viewporter-client.h"

namespace {

// XRGB8888's unused byte set: weston's screenshots (and some compositors'
// copies) read it as alpha, and a zero there shows the window black.
constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr int32_t MAX_OUTPUTS = 8;
constexpr int32_t BUFFER_COUNT = 3;   // one shown, one the compositor may still read, one to draw

struct WlOutput {
    wl_output* output;
    uint32_t name;
    int32_t scale;
    int32_t width;   // the current mode, physical pixels
    int32_t height;
};

struct WlBuffer {
    wl_buffer* buffer;
    uint32_t* pixels;
    size_t bytes;
    int32_t width;
    int32_t height;
    bool busy;             // the compositor may read it
    WlPlacement drawn;     // the placement its black border was drawn for
};

struct QueuedKey {
    WlKeyPress press;
    uint32_t code;   // evdev
};

struct PointerMotion {
    double x;   // logical, on the window
    double y;
};

struct PointerButton {
    uint32_t bit;
    bool down;
};

struct WaylandState {
    wl_display* display;
    bool lost;                              // the compositor went away mid-run: nothing more is sent
    void (*window_lost)(XdpyLoss why);      // told of it, once the window is up
    const char* name;   // what WAYLAND_DISPLAY named
    wl_registry* registry;
    wl_compositor* compositor;
    wl_shm* shm;
    wl_seat* seat;
    wp_viewporter* viewporter;
    wp_fractional_scale_manager_v1* fractional_manager;
    bool has_wm_base;
    WlOutput outputs[MAX_OUTPUTS];
    int32_t output_count;

    // The window.
    wl_surface* surface;
    wp_viewport* viewport;
    wp_fractional_scale_v1* fractional;
    libdecor* decor;
    libdecor_frame* frame;
    wl_output* entered[MAX_OUTPUTS];
    int32_t entered_count;
    int32_t preferred_scale;   // fractional-scale-v1's, in 120ths; 0 until it speaks
    bool configured;
    bool floating;
    int32_t window_width;      // logical, as last configured
    int32_t window_height;
    int32_t floating_width;    // the size when neither maximised nor fullscreen
    int32_t floating_height;
    int32_t given_width;       // the floating size the compositor gave last
    int32_t given_height;
    int32_t asked_width;       // the zoom's size last asked
    int32_t asked_height;
    int32_t zoom = 1;
    bool fullscreen;           // asked of the compositor
    bool close_requested;

    // Frames: the last one given, and whether the compositor has it yet.
    WlBuffer buffers[BUFFER_COUNT];
    wl_callback* frame_callback;   // the compositor has not asked for the next frame yet
    Image* held;
    bool held_new;
    bool must_commit;   // a configure was acknowledged: the next commit answers it
    WlPlacement placement;
    PixelLayout layout;

    // Input.
    wl_keyboard* keyboard;
    wl_pointer* pointer;
    WlKeys* keys;
    std::deque<QueuedKey> key_queue;
    int32_t repeat_rate = 25;   // per second; 0: keys do not repeat
    int32_t repeat_delay = 600;   // ms
    uint32_t repeat_code;
    bool repeating;
    int64_t next_repeat_us;
    std::deque<PointerMotion> motions;
    std::deque<PointerButton> buttons;
    double pointer_x;
    double pointer_y;
    uint32_t pointer_buttons;
    bool pointer_inside;
    uint32_t enter_serial;
    bool cursor_hidden;
};

WaylandState wl;

int64_t now_us()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

const char* compositor_name()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

// A compositor gone (or one that cut us off for a protocol error) cannot be
// ridden out. One line; mid-run the driver then ends the run as for the X
// display's loss (a recording finished), nothing more being sent; before the
// window is up, the open fails with status 1.
void connection_lost()
{
    if (wl.lost) return;
    const int error = wl.display ? wl_display_get_error(wl.display) : 0;
    std::fprintf(stderr, "quondemo: lost the connection to the Wayland compositor \"%s\"%s%s\n", wl.name,
                 error ? ": " : "", error ? std::strerror(error) : "");
    std::fflush(stdout);
    if (!wl.window_lost) std::exit(1);
    wl.lost = true;
    wl.window_lost(XdpyLoss::connection_lost);
}

// Reads and dispatches what the compositor sent, waiting at most
// `timeout_us` for the first of it; never blocks on a full socket.
void pump(int64_t timeout_us)
{
    if (wl.lost) {
        if (timeout_us > 0) usleep(static_cast<useconds_t>(std::min<int64_t>(timeout_us, 1000000)));
        return;
    }
    while (wl_display_prepare_read(wl.display) != 0)
        if (wl_display_dispatch_pending(wl.display) < 0) return connection_lost();
    if (wl_display_flush(wl.display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(wl.display);
        return connection_lost();
    }
    pollfd ready = {wl_display_get_fd(wl.display), POLLIN, 0};
    const int64_t wait = std::max<int64_t>(timeout_us, 0);
    const timespec timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    if (ppoll(&ready, 1, &timeout, nullptr) > 0) {
        if (wl_display_read_events(wl.display) < 0) return connection_lost();
    } else {
        wl_display_cancel_read(wl.display);
    }
    if (wl_display_dispatch_pending(wl.display) < 0) connection_lost();
}

// ---------------------------------------------------------------------------
// Outputs and the scale.

WlOutput* find_output(wl_output* output)
{
    for (int32_t i = 0; i < wl.output_count; i++)
        if (wl.outputs[i].output == output) return &wl.outputs[i];
    return nullptr;
}

// In 120ths: the compositor's fractional wish where it gives one, else the
// largest integer scale of the outputs the window is on (of all outputs
// before it is on one).
int32_t current_scale()
{
    if (wl.fractional && wl.viewport && wl.preferred_scale > 0) return wl.preferred_scale;
    int32_t scale = 1;
    for (int32_t i = 0; i < wl.output_count; i++) {
        bool counts = wl.entered_count == 0;
        for (int32_t k = 0; k < wl.entered_count; k++) counts = counts || wl.entered[k] == wl.outputs[i].output;
        if (counts) scale = std::max(scale, wl.outputs[i].scale);
    }
    return scale * WLPLACE_SCALE_UNIT;
}

bool fractional_in_use() { return wl.fractional && wl.viewport && wl.preferred_scale > 0; }

const wl_output_listener OUTPUT_LISTENER = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
    [](void*, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t) {
        WlOutput* o = find_output(output);
        if (o && (flags & WL_OUTPUT_MODE_CURRENT)) {
            o->width = width;
            o->height = height;
        }
    },
    [](void*, wl_output*) {},
    [](void*, wl_output* output, int32_t factor) {
        if (WlOutput* o = find_output(output)) o->scale = std::max(factor, 1);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

// ---------------------------------------------------------------------------
// Buffers and commits.

void drop_buffer(WlBuffer* b)
{
    if (b->buffer) wl_buffer_destroy(b->buffer);
    if (b->pixels) munmap(b->pixels, b->bytes);
    *b = {};
}

void commit_held();

// A buffer let go may be the one a waiting frame needs.
const wl_buffer_listener BUFFER_LISTENER = {
    [](void* data, wl_buffer*) {
        static_cast<WlBuffer*>(data)->busy = false;
        if (wl.held_new) commit_held();
    },
};

// A shared-memory buffer of width x height pixels, XRGB8888.
bool make_buffer(WlBuffer* b, int32_t width, int32_t height)
{
    const int32_t stride = width * 4;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("quondemo-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return false;
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(wl.shm, fd, static_cast<int32_t>(bytes));
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    b->pixels = static_cast<uint32_t*>(pixels);
    b->bytes = bytes;
    b->width = width;
    b->height = height;
    b->busy = false;
    b->drawn = {};
    wl_buffer_add_listener(b->buffer, &BUFFER_LISTENER, b);
    return true;
}

// A buffer of that size the compositor is done with; buffers of another
// size go as soon as the compositor lets them.
WlBuffer* free_buffer(int32_t width, int32_t height)
{
    WlBuffer* found = nullptr;
    for (WlBuffer& b : wl.buffers) {
        if (b.buffer && !b.busy && (b.width != width || b.height != height)) drop_buffer(&b);
        if (!found && b.buffer && !b.busy) found = &b;
    }
    if (found) return found;
    for (WlBuffer& b : wl.buffers)
        if (!b.buffer) return make_buffer(&b, width, height) ? &b : nullptr;
    return nullptr;
}

bool same_placement(const WlPlacement& a, const WlPlacement& b)
{
    return a.buffer_width == b.buffer_width && a.buffer_height == b.buffer_height && a.block == b.block &&
           a.x == b.x && a.y == b.y;
}

const wl_callback_listener FRAME_LISTENER = {
    [](void*, wl_callback* callback, uint32_t) {
        wl_callback_destroy(callback);
        if (callback == wl.frame_callback) wl.frame_callback = nullptr;
        if (wl.held_new) commit_held();
    },
};

// The held frame into a free buffer and to the compositor, when it has
// asked for a frame (or a configure waits for its answer).
void commit_held()
{
    if (!wl.configured || !wl.held || !wl.surface) return;
    if (wl.frame_callback && !wl.must_commit) return;
    const WlPlacement p =
        wlplace_layout(wl.window_width, wl.window_height, current_scale(), fractional_in_use(), wl.held->width,
                       wl.held->height);
    WlBuffer* b = free_buffer(p.buffer_width, p.buffer_height);
    if (!b) return;   // every buffer still read: a release tries again
    if (!same_placement(b->drawn, p)) {
        std::fill(b->pixels, b->pixels + static_cast<size_t>(b->width) * static_cast<size_t>(b->height), OPAQUE);
        b->drawn = p;
    }
    const size_t stride = static_cast<size_t>(b->width) * 4;
    uint8_t* at = reinterpret_cast<uint8_t*>(b->pixels) + static_cast<size_t>(p.y) * stride +
                  static_cast<size_t>(p.x) * 4;
    pixcopy_frame(wl.held, &wl.layout, p.block, at, stride);
    if (p.viewport) {
        wp_viewport_set_destination(wl.viewport, wl.window_width, wl.window_height);
        wl_surface_set_buffer_scale(wl.surface, 1);
    } else {
        if (wl.viewport) wp_viewport_set_destination(wl.viewport, -1, -1);
        wl_surface_set_buffer_scale(wl.surface, p.buffer_scale);
    }
    wl_surface_attach(wl.surface, b->buffer, 0, 0);
    wl_surface_damage_buffer(wl.surface, 0, 0, b->width, b->height);
    if (wl.frame_callback) wl_callback_destroy(wl.frame_callback);
    wl.frame_callback = wl_surface_frame(wl.surface);
    wl_callback_add_listener(wl.frame_callback, &FRAME_LISTENER, nullptr);
    wl_surface_commit(wl.surface);
    b->busy = true;
    wl.held_new = false;
    wl.must_commit = false;
    wl.placement = p;
    wl_display_flush(wl.display);
}

// ---------------------------------------------------------------------------
// The window through libdecor.

// The window's size for the frames at the zoom, or what the compositor or
// the user gave it.
void take_size(int32_t width, int32_t height)
{
    wl.window_width = std::max(width, 1);
    wl.window_height = std::max(height, 1);
}

void commit_floating_size()
{
    libdecor_state* state = libdecor_state_new(wl.floating_width, wl.floating_height);
    libdecor_frame_commit(wl.frame, state, nullptr);
    libdecor_state_free(state);
    take_size(wl.floating_width, wl.floating_height);
    wl.must_commit = true;
    wl.held_new = true;
    commit_held();
}

void on_configure(libdecor_frame* frame, libdecor_configuration* configuration, void*)
{
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    libdecor_configuration_get_window_state(configuration, &state);
    wl.floating = !(state & (LIBDECOR_WINDOW_STATE_FULLSCREEN | LIBDECOR_WINDOW_STATE_MAXIMIZED |
                             LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                             LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM));
    int width = 0, height = 0;
    const bool sized =
        libdecor_configuration_get_content_size(configuration, frame, &width, &height) && width > 0 && height > 0;
    if (wl.floating) {
        // A new size the compositor gives a floating window (the user's
        // drag) stays the window's until the zoom changes. The same size
        // again is no new drag: the compositor repeats the last one with
        // every change of state (the drag's end, the focus), and a zoom
        // taken since keeps its size.
        if (sized && (width != wl.given_width || height != wl.given_height)) {
            wl.floating_width = width;
            wl.floating_height = height;
        }
        if (sized) {
            wl.given_width = width;
            wl.given_height = height;
        }
        width = wl.floating_width;
        height = wl.floating_height;
    } else if (!sized) {
        width = wl.floating_width;
        height = wl.floating_height;
    }
    libdecor_state* answer = libdecor_state_new(width, height);
    libdecor_frame_commit(frame, answer, configuration);
    libdecor_state_free(answer);
    take_size(width, height);
    wl.configured = true;
    wl.must_commit = true;
    if (wl.held) wl.held_new = true;
    commit_held();
}

void on_close(libdecor_frame*, void*) { wl.close_requested = true; }

void on_commit(libdecor_frame*, void*)
{
    if (wl.surface) wl_surface_commit(wl.surface);
}

void on_dismiss_popup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface FRAME_INTERFACE = {on_configure, on_close, on_commit, on_dismiss_popup,
                                            nullptr,      nullptr,  nullptr,   nullptr,
                                            nullptr,      nullptr,  nullptr,   nullptr,
                                            nullptr,      nullptr};

void on_decor_error(libdecor*, libdecor_error, const char* message)
{
    std::fprintf(stderr, "quondemo: the Wayland compositor \"%s\" refused the window: %s\n", wl.name,
                 message ? message : "");
    std::fflush(stdout);
    std::exit(1);
}

libdecor_interface DECOR_INTERFACE = {on_decor_error, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr,        nullptr, nullptr, nullptr, nullptr};

const wl_surface_listener SURFACE_LISTENER = {
    [](void*, wl_surface*, wl_output* output) {
        if (wl.entered_count < MAX_OUTPUTS) wl.entered[wl.entered_count++] = output;
        wl.held_new = wl.held != nullptr;   // the scale may be another now
        commit_held();
    },
    [](void*, wl_surface*, wl_output* output) {
        auto end = std::remove(wl.entered, wl.entered + wl.entered_count, output);
        wl.entered_count = static_cast<int32_t>(end - wl.entered);
    },
};

const wp_fractional_scale_v1_listener FRACTIONAL_LISTENER = {
    [](void*, wp_fractional_scale_v1*, uint32_t scale) {
        wl.preferred_scale = static_cast<int32_t>(scale);
        wl.held_new = wl.held != nullptr;
        commit_held();
    },
};

// ---------------------------------------------------------------------------
// Keys and pointer.

void stop_repeat() { wl.repeating = false; }

const wl_keyboard_listener KEYBOARD_LISTENER = {
    [](void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                // The keymap is a NUL-ended string of `size` bytes.
                if (static_cast<const char*>(text)[size - 1] == '\0')
                    wlkeys_set_keymap(wl.keys, static_cast<const char*>(text));
                munmap(text, size);
            }
        }
        close(fd);
    },
    [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, uint32_t, wl_surface*) { stop_repeat(); },
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
            if (key == wl.repeat_code) stop_repeat();
            return;
        }
        wl.key_queue.push_back({wlkeys_press(wl.keys, key), key});
        // Key repeat is the client's on Wayland: a held key comes again at
        // the seat's rate, as the X server repeats it.
        wl.repeating = wl.repeat_rate > 0 && wlkeys_repeats(wl.keys, key);
        wl.repeat_code = key;
        wl.next_repeat_us = now_us() + int64_t{wl.repeat_delay} * 1000;
    },
    [](void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
        wlkeys_set_modifiers(wl.keys, depressed, latched, locked, group);
    },
    [](void*, wl_keyboard*, int32_t rate, int32_t delay) {
        wl.repeat_rate = std::max(rate, 0);
        wl.repeat_delay = std::max(delay, 0);
    },
};

// The held key again once its time has come; one press at a time, so a
// slow frame does not pile them up.
void take_repeat()
{
    if (!wl.repeating) return;
    const int64_t now = now_us();
    if (now < wl.next_repeat_us) return;
    wl.key_queue.push_back({wlkeys_press(wl.keys, wl.repeat_code), wl.repeat_code});
    const int64_t interval = 1000000 / std::max(wl.repeat_rate, 1);
    wl.next_repeat_us = std::max(wl.next_repeat_us + interval, now + interval / 2);
}

// libdecor 0.1 reads the version of the output it is given for fullscreen,
// null included: the output the window is on, or the first.
wl_output* fullscreen_output()
{
    if (wl.entered_count > 0) return wl.entered[0];
    return wl.output_count > 0 ? wl.outputs[0].output : nullptr;
}

void ask_fullscreen(bool on)
{
    wl_output* output = fullscreen_output();
    if (on && output)
        libdecor_frame_set_fullscreen(wl.frame, output);
    else if (!on)
        libdecor_frame_unset_fullscreen(wl.frame);
}

void hide_cursor_now()
{
    if (wl.pointer && wl.pointer_inside && wl.cursor_hidden)
        wl_pointer_set_cursor(wl.pointer, wl.enter_serial, nullptr, 0, 0);
}

uint32_t button_bit(uint32_t button)
{
    switch (button) {
    case BTN_LEFT: return 1;
    case BTN_MIDDLE: return 2;
    case BTN_RIGHT: return 4;
    default: return 0;
    }
}

const wl_pointer_listener POINTER_LISTENER = {
    [](void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        // libdecor's title bar is a surface of its own: only ours counts.
        wl.pointer_inside = surface == wl.surface;
        if (!wl.pointer_inside) return;
        wl.enter_serial = serial;
        hide_cursor_now();
        wl.pointer_x = wl_fixed_to_double(x);
        wl.pointer_y = wl_fixed_to_double(y);
        wl.motions.push_back({wl.pointer_x, wl.pointer_y});
    },
    [](void*, wl_pointer*, uint32_t, wl_surface*) { wl.pointer_inside = false; },
    [](void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        if (!wl.pointer_inside) return;
        wl.pointer_x = wl_fixed_to_double(x);
        wl.pointer_y = wl_fixed_to_double(y);
        wl.motions.push_back({wl.pointer_x, wl.pointer_y});
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        const uint32_t bit = button_bit(button);
        if (!wl.pointer_inside || !bit) return;
        const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
        wl.buttons.push_back({bit, down});
        wl.pointer_buttons = down ? wl.pointer_buttons | bit : wl.pointer_buttons & ~bit;
    },
    [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, uint32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
    [](void*, wl_pointer*, uint32_t, int32_t) {},
};

const wl_seat_listener SEAT_LISTENER = {
    [](void*, wl_seat* seat, uint32_t capabilities) {
        const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (keyboard && !wl.keyboard) {
            wl.keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(wl.keyboard, &KEYBOARD_LISTENER, nullptr);
        } else if (!keyboard && wl.keyboard) {
            wl_keyboard_destroy(wl.keyboard);
            wl.keyboard = nullptr;
            stop_repeat();
        }
        if (pointer && !wl.pointer) {
            wl.pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(wl.pointer, &POINTER_LISTENER, nullptr);
        } else if (!pointer && wl.pointer) {
            wl_pointer_destroy(wl.pointer);
            wl.pointer = nullptr;
            wl.pointer_inside = false;
        }
    },
    [](void*, wl_seat*, const char*) {},
};

// ---------------------------------------------------------------------------
// The globals. Each is bound at no newer version than the listeners here
// serve: a newer one's events would call entries that are not there.

void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto bind = [&](const wl_interface* type, uint32_t highest) {
        return wl_registry_bind(registry, name, type, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
        wl.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        wl.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !wl.seat) {
        wl.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(wl.seat, &SEAT_LISTENER, nullptr);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && wl.output_count < MAX_OUTPUTS) {
        WlOutput& o = wl.outputs[wl.output_count++];
        o = {static_cast<wl_output*>(bind(&wl_output_interface, 2)), name, 1, 0, 0};
        wl_output_add_listener(o.output, &OUTPUT_LISTENER, nullptr);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        wl.viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        wl.fractional_manager =
            static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, "xdg_wm_base") == 0) {
        wl.has_wm_base = true;   // libdecor binds it
    }
}

void on_global_remove(void*, wl_registry*, uint32_t name)
{
    for (int32_t i = 0; i < wl.output_count; i++)
        if (wl.outputs[i].name == name) {
            auto end = std::remove(wl.entered, wl.entered + wl.entered_count, wl.outputs[i].output);
            wl.entered_count = static_cast<int32_t>(end - wl.entered);
            wl_output_destroy(wl.outputs[i].output);
            wl.outputs[i] = wl.outputs[--wl.output_count];
            return;
        }
}

const wl_registry_listener REGISTRY_LISTENER = {on_global, on_global_remove};

// The connection and its globals; false when no compositor answers. A
// compositor without what a window needs ends the program in one line.
bool connect()
{
    if (wl.display) return true;
    wl.name = compositor_name();
    wl.display = wl_display_connect(nullptr);
    if (!wl.display) return false;
    wl.registry = wl_display_get_registry(wl.display);
    wl_registry_add_listener(wl.registry, &REGISTRY_LISTENER, nullptr);
    // The globals, then the outputs' and the seat's first events.
    if (wl_display_roundtrip(wl.display) < 0 || wl_display_roundtrip(wl.display) < 0) connection_lost();
    const char* missing = !wl.compositor ? "wl_compositor (version 4)"
                          : !wl.shm      ? "wl_shm"
                          : !wl.has_wm_base ? "xdg_wm_base (xdg-shell)"
                                            : nullptr;
    if (missing) {
        std::fprintf(stderr, "quondemo: the Wayland compositor \"%s\" offers no %s; it cannot show a window\n", wl.name,
                     missing);
        std::fflush(stdout);
        std::exit(1);
    }
    wl.keys = wlkeys_new();
    // XRGB8888 in our byte order: the frame's words as they are (the held
    // copy has the unused byte set).
    pixcopy_layout(&wl.layout, 4, 0xFF0000, 0x00FF00, 0x0000FF, false);
    return true;
}

// ---------------------------------------------------------------------------
// The backend's entries.

bool wayland_open(Display*, const XdpyConfig& config)
{
    if (!connect()) return false;
    wl.zoom = std::clamp(config.zoom, 1, XDPY_MAX_ZOOM);
    // A window larger than the output would be mostly off it.
    if (wl.output_count > 0 && wl.outputs[0].width > 0) {
        const int32_t scale = std::max(wl.outputs[0].scale, 1);
        const int32_t width = wl.outputs[0].width / scale;
        const int32_t height = wl.outputs[0].height / scale;
        const int32_t fits = std::max(1, std::min(width, height) / std::max(config.width, 1));
        if (wl.zoom > fits) {
            std::fprintf(stderr, "quondemo: zoom %d does not fit the %d x %d screen; zoom %d, the largest that does\n",
                         wl.zoom, width, height, fits);
            wl.zoom = fits;
        }
    }
    wl.surface = wl_compositor_create_surface(wl.compositor);
    wl_surface_add_listener(wl.surface, &SURFACE_LISTENER, nullptr);
    if (wl.viewporter) wl.viewport = wp_viewporter_get_viewport(wl.viewporter, wl.surface);
    if (wl.viewporter && wl.fractional_manager) {
        wl.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(wl.fractional_manager, wl.surface);
        wp_fractional_scale_v1_add_listener(wl.fractional, &FRACTIONAL_LISTENER, nullptr);
    }
    if (!wl.decor) {
        // libdecor takes its globals (and its plugin) one round trip later;
        // a frame it decorates before then has no toplevel yet.
        wl.decor = libdecor_new(wl.display, &DECOR_INTERFACE);
        if (!wl.decor) return false;
        if (wl_display_roundtrip(wl.display) < 0) connection_lost();
    }
    wl.floating_width = wl.asked_width = std::max(config.width, 1) * wl.zoom;
    wl.floating_height = wl.asked_height = std::max(config.height, 1) * wl.zoom;
    take_size(wl.floating_width, wl.floating_height);
    wl.given_width = wl.given_height = 0;
    wl.configured = false;
    wl.floating = true;
    wl.close_requested = false;
    wl.frame = libdecor_decorate(wl.decor, wl.surface, &FRAME_INTERFACE, nullptr);
    if (!wl.frame) return false;
    libdecor_frame_set_title(wl.frame, "QUONVIEW");
    // The desktop finds the icon by the desktop entry's name.
    libdecor_frame_set_app_id(wl.frame, "quondemo");
    libdecor_frame_set_min_content_size(wl.frame, std::max(config.width, 1), std::max(config.height, 1));
    libdecor_frame_map(wl.frame);
    // Asked for at start, fullscreen comes with the first configure (the
    // toplevel exists once the frame is mapped).
    wl.fullscreen = config.fullscreen;
    if (wl.fullscreen) ask_fullscreen(true);
    // The first configure, usually one round trip away; the frames wait
    // for it either way.
    if (wl_display_roundtrip(wl.display) < 0) connection_lost();
    wl.lost = false;
    wl.window_lost = config.window_lost;   // from here on a loss ends the run through the driver
    return true;
}

// The window at the zoom's size for width x height frames. A new zoom (or
// frame size) gives the window that size, the size a drag gave it going; a
// maximised or fullscreen window keeps the compositor's until it floats
// again.
void ask_zoom_size(Display* record, int32_t width, int32_t height)
{
    const int32_t w = width * wl.zoom;
    const int32_t h = height * wl.zoom;
    record->width = w;
    record->height = h;
    if (w == wl.asked_width && h == wl.asked_height) return;
    wl.asked_width = wl.floating_width = w;
    wl.asked_height = wl.floating_height = h;
    if (wl.frame && wl.configured && wl.floating && !wl.fullscreen) commit_floating_size();
}

void wayland_fit(Display* record, const Image* frame) { ask_zoom_size(record, frame->width, frame->height); }

void wayland_resize(Display* record, int32_t width, int32_t height)
{
    record->depth = 24;
    ask_zoom_size(record, width, height);
}

void wayland_show(Display*, const Image* frame)
{
    if (wl.lost) return;
    // Kept whole until the compositor asks: the demo goes on drawing into
    // its own picture meanwhile.
    if (!wl.held || wl.held->width != frame->width || wl.held->height != frame->height) {
        img_destroy(&wl.held);
        wl.held = img_clone(frame);
        if (!wl.held) return;
    }
    const size_t count = img_pixel_count(frame);
    for (size_t i = 0; i < count; i++) wl.held->pixels[i] = frame->pixels[i] | OPAQUE;
    wl.held_new = true;
    commit_held();
}

void wayland_close()
{
    if (wl.lost) return;   // the connection is gone with all it held
    for (WlBuffer& b : wl.buffers) drop_buffer(&b);
    if (wl.frame_callback) wl_callback_destroy(wl.frame_callback);
    wl.frame_callback = nullptr;
    if (wl.frame) libdecor_frame_unref(wl.frame);
    wl.frame = nullptr;
    if (wl.fractional) wp_fractional_scale_v1_destroy(wl.fractional);
    wl.fractional = nullptr;
    if (wl.viewport) wp_viewport_destroy(wl.viewport);
    wl.viewport = nullptr;
    if (wl.surface) wl_surface_destroy(wl.surface);
    wl.surface = nullptr;
    wl.entered_count = 0;
    wl.preferred_scale = 0;
    wl.configured = false;
    img_destroy(&wl.held);
    wl.held_new = false;
    wl.key_queue.clear();
    wl.motions.clear();
    wl.buttons.clear();
    stop_repeat();
    wl_display_flush(wl.display);
}

void wayland_set_zoom(int32_t zoom) { wl.zoom = std::clamp(zoom, 1, XDPY_MAX_ZOOM); }
int32_t wayland_zoom() { return wl.zoom; }

void wayland_set_fullscreen(bool on)
{
    if (wl.lost) return;
    if (!wl.frame) {
        wl.fullscreen = on;   // the start state, taken by the open
        return;
    }
    if (on == wl.fullscreen) return;
    wl.fullscreen = on;
    // Back from fullscreen, the window takes its zoom's size again.
    if (!on) {
        wl.floating_width = wl.asked_width;
        wl.floating_height = wl.asked_height;
    }
    ask_fullscreen(on);
    wl_display_flush(wl.display);
}

bool wayland_fullscreen() { return wl.fullscreen; }

void wayland_to_frame(int32_t* x, int32_t* y)
{
    wlplace_to_frame(wl.placement, wl.window_width, wl.window_height, *x, *y, x, y);
}

bool wayland_close_requested() { return wl.close_requested; }
bool wayland_uses_shm() { return wl.display != nullptr; }
void* wayland_connection() { return wl.display; }
unsigned long wayland_window() { return wl.surface ? wl_proxy_get_id(reinterpret_cast<wl_proxy*>(wl.surface)) : 0; }
const char* wayland_display_name() { return compositor_name(); }

void wayland_poll_key(Keyboard* keyboard)
{
    if (!wl.display) return;
    pump(0);
    take_repeat();
    if (wl.key_queue.empty()) return;
    const QueuedKey queued = wl.key_queue.front();
    wl.key_queue.pop_front();
    // Keys without text (Shift, cursor keys) leave the text as it was.
    if (queued.press.text[0]) std::memcpy(keyboard->text, queued.press.text, 9);
    keyboard->keycode = static_cast<int32_t>(queued.code + 8);   // X's key code, as on an X server
    keyboard->key = queued.press.key;
}

void frame_position(double x, double y, Pointer* pointer)
{
    wlplace_to_frame(wl.placement, wl.window_width, wl.window_height, x, y, &pointer->x, &pointer->y);
}

void wayland_poll_pointer(Pointer* pointer)
{
    if (!wl.motions.empty()) {
        frame_position(wl.motions.front().x, wl.motions.front().y, pointer);
        wl.motions.pop_front();
    }
    if (!wl.buttons.empty()) {
        const PointerButton button = wl.buttons.front();
        wl.buttons.pop_front();
        pointer->buttons = button.down ? pointer->buttons | button.bit : pointer->buttons & ~button.bit;
    }
}

void wayland_drain_pointer()
{
    wl.motions.clear();
    wl.buttons.clear();
}

void wayland_hide_cursor()
{
    wl.cursor_hidden = true;
    hide_cursor_now();
}

void wayland_query_pointer(Pointer* pointer)
{
    frame_position(wl.pointer_x, wl.pointer_y, pointer);
    pointer->buttons = wl.pointer_buttons;
}

// The host's wait between steps: the compositor's events are read as they
// come (its frame callbacks commit the waiting frame) until the time is up.
void wayland_sleep(int32_t microseconds)
{
    if (!wl.display) return;
    const int64_t end = now_us() + std::max(microseconds, 0);
    for (;;) {
        pump(end - now_us());
        if (now_us() >= end) return;
    }
}

}  // namespace

const XdpyBackend XDPY_WAYLAND_BACKEND = {
    wayland_open,          wayland_resize,       wayland_fit,           wayland_show,
    wayland_close,         wayland_set_zoom,     wayland_zoom,          wayland_set_fullscreen,
    wayland_fullscreen,    wayland_to_frame,     wayland_close_requested, wayland_uses_shm,
    wayland_connection,    wayland_window,       wayland_display_name,  wayland_poll_key,
    wayland_poll_pointer,  wayland_drain_pointer, wayland_hide_cursor,  wayland_query_pointer,
    wayland_sleep,
};

#endif  // QUON_HAVE_WAYLAND

// The X side of the presentation benchmark: a private Xvfb (the end-to-end
// tests' starter), the bare loop that presents 256 x 256 frames with one
// XGetImage and an XPutImage per frame, and the few server calls the
// benchmark times or checks on its own. Kept apart from the demo's headers
// because Xlib's Display and ours share a name; connections and windows
// cross as opaque handles, as xdpy_connection() and xdpy_window() give them.
#pragma once

#include <cstdint>

// Starts the server and points DISPLAY at it; false when Xvfb could not be
// started (not installed, say).
bool xserver_start();
void xserver_stop();
const char* xserver_name();

// The bare loop's own connection and window, beside the demo's window, and
// its transfer image, fetched once. False when any of them failed.
bool xserver_bare_open(int32_t width, int32_t height);
unsigned long xserver_bare_window();
// One frame: copy the pixels into the transfer image, XPutImage, XFlush;
// with attribute_reads, first as many XGetWindowAttributes and an XFlush,
// as xdpy_present does before its copy.
void xserver_bare_frame(const uint32_t* pixels, int attribute_reads = 0);

// Whether the window shows exactly these 0x00RRGGBB pixels, read back over
// the bare loop's connection.
bool xserver_window_shows(unsigned long window, const uint32_t* pixels, int32_t width, int32_t height);

// On a given connection: XSync (one round trip), XFlush, XGetWindowAttributes.
void xserver_sync(void* connection);
void xserver_flush(void* connection);
void xserver_read_attributes(void* connection, unsigned long window);
// The number the connection's next request will carry: the difference over
// a run is the requests sent in it.
unsigned long xserver_next_request(void* connection);
// The bare loop's connection, for the calls above.
void* xserver_bare_connection();

// The send buffer of a connection's socket, in bytes as the kernel counts
// them (it doubles what is asked, up to its limit); set returns the new size.
int xserver_send_buffer(void* connection);
int xserver_set_send_buffer(void* connection, int bytes);

// Time spent inside the Xlib calls of the present path and the keyboard
// poll, wherever they are made from (the link wraps them): metering on
// clears the sums.
enum XCall { XCALL_ATTRIBUTES, XCALL_PUT, XCALL_FLUSH, XCALL_EVENTS, XCALL_KINDS };
struct XCallTimes {
    double us[XCALL_KINDS];
    int64_t calls[XCALL_KINDS];
};
void xserver_meter(bool on);
XCallTimes xserver_metered();

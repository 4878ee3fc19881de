// XNAMES: Xlib for the platform's X units, under names that do not clash.
//
// Xlib calls its connection type Display and its font id Font, the names of
// our own display record and bitmap font. Every unit that speaks to the X
// server includes Xlib through this header and meets the connection as
// XDisplay (and the font id as XFont). Also the one event mask the window
// selects.
#pragma once

#define Display XDisplay
#define Font XFont
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#ifdef QUON_HAVE_XSHM
#include <X11/extensions/XShm.h>
#endif
#undef Display
#undef Font

// Keys, buttons, pointer and button motion: 0x204F.
constexpr long XDPY_EVENT_MASK =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
static_assert(XDPY_EVENT_MASK == 0x204F);

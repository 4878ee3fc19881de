// SCREENSHOT: one frame as a PNG file, through libpng.
//
// Writes 8-bit RGB PNGs of Images (0x00RRGGBB words). screenshot_take names
// them quon-NNNNN.png in the working directory, counting up from the last
// one this run wrote and never overwriting a file that is there.
//
// Leaves out: which frame is taken (the driver keeps the presented one).
#pragma once

#include <cstddef>

#include "image/img.h"

// False when this build has no libpng.
bool screenshot_built_in();

// Writes `frame` to `path`; one line on standard error and false on failure.
// An existing file is replaced unless `keep_existing` is set, when it is a
// failure with errno EEXIST and nothing is printed.
bool screenshot_write_png(const Image* frame, const char* path, bool keep_existing = false);

// Writes `frame` to the next free quon-NNNNN.png and puts that name into
// `name` (of `size` bytes). False when nothing was written.
bool screenshot_take(const Image* frame, char* name, size_t size);

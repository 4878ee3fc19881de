// SCREENSHOT in the browser: the frame on screen as a PNG download. The
// browser build has no libpng and no files of its own; the page's canvas
// holds exactly the presented frame (the driver hands the same one here)
// and encodes it itself (toBlob). The names count up as natively; the
// browser keeps an earlier download of the same name.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>

#include "media/screenshot.h"

namespace {

EM_JS(int, page_download_canvas, (const char* name), { return Module.quonDownloadCanvas(UTF8ToString(name)); });

int32_t taken = 0;

}  // namespace

bool screenshot_built_in() { return true; }

// No file system to write into: only the download of the canvas.
bool screenshot_write_png(const Image*, const char*, bool)
{
    errno = ENOSYS;
    return false;
}

bool screenshot_take(const Image* frame, char* name, size_t size)
{
    if (!frame || !name || size == 0) return false;
    std::snprintf(name, size, "quon-%05d.png", static_cast<int>(++taken));
    return page_download_canvas(name) != 0;
}

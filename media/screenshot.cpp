/*
 * Turns an image of packed 32-bit pixels into an RGB PNG on disk through libpng, or reports that
 * it can't when built without it. Both public writers go through write_file, which opens the
 * target, unpacks the pixels, runs the encoder and removes the file again if encoding or closing
 * fails. Failures travel back as text for the message and through errno, where EEXIST alone means
 * the name was taken. The numbered variant relies on that to step on to the next name.
 */
#include "media/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if QUON_HAVE_PNG

#include <png.h>

#include <string>
#include <vector>

bool screenshot_built_in() { return true; }

namespace {

// libpng reports a failure by jumping back here; the message goes with it.
struct PngFailure {
    jmp_buf jump;
    char message[128];
    int error;   // the system's reason, when a write failed
};

void png_failed(png_structp png, png_const_charp message)
{
    // errno is read first, before the formatting below can change it. libpng requires that an
    // error handler not return, hence the jump.
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->error = errno;
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    longjmp(failure->jump, 1);
}

// Without a handler of its own, libpng would print warnings to standard error.
void png_warned(png_structp, png_const_charp) {}

// Everything that lives across the jump is made before it.
bool write_png(const Image* frame, FILE* file, const std::vector<uint8_t>& rgb, PngFailure* failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, png_failed, png_warned);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<size_t>(frame->height));
    // Rows point into the packed buffer, three bytes a pixel with no padding: at width 320, row 2
    // starts at byte 1920. libpng's row type is not const, so the cast is needed.
    for (int32_t y = 0; y < frame->height; y++)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgb.data()) + static_cast<size_t>(y) * static_cast<size_t>(frame->width) * 3;
    // A null info skips setjmp and shares the cleanup. Any later libpng error lands here a second
    // time, with setjmp returning nonzero.
    if (!info || setjmp(failure->jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame->width), static_cast<png_uint_32>(frame->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the file; on failure says why in `why` (the system's reason where
// there is one) and leaves nothing. errno is EEXIST when `keep_existing`
// met a file.
bool write_file(const Image* frame, const char* path, bool keep_existing, std::string* why)
{
    // The "x" makes creation exclusive, so checking for a file and creating it are one step.
    FILE* file = std::fopen(path, keep_existing ? "wbx" : "wb");
    if (!file) {
        const int error = errno;
        *why = std::strerror(error);
        errno = error;
        return false;
    }
    std::vector<uint8_t> rgb(img_pixel_count(frame) * 3);
    for (size_t i = 0; i < img_pixel_count(frame); i++) {
        // The top byte is dropped: 0x00FF8040 becomes 255, 128, 64.
        const uint32_t p = frame->pixels[i];
        rgb[3 * i] = static_cast<uint8_t>(p >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(p >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(p);
    }
    PngFailure failure = {};
    // Cleared so that an old error isn't taken for the reason of a libpng failure.
    errno = 0;
    bool written = write_png(frame, file, rgb, &failure);
    // Buffered bytes may reach the disk only now, so a full disk can show up here after libpng has
    // succeeded.
    const int close_error = std::fclose(file) != 0 ? errno : 0;
    if (written && !close_error) return true;
    if (!written && failure.error)
        *why = std::strerror(failure.error);
    else if (close_error)
        *why = std::strerror(close_error);
    else
        *why = failure.message[0] ? failure.message : "libpng failed";
    std::remove(path);
    // Keeps an errno left by the cleanup from reading as EEXIST to the callers.
    errno = 0;
    return false;
}

}  // namespace

bool screenshot_write_png(const Image* frame, const char* path, bool keep_existing)
{
    if (!frame || !frame->pixels || frame->width <= 0 || frame->height <= 0 || !path) return false;
    std::string why;
    if (write_file(frame, path, keep_existing, &why)) return true;
    const int error = errno;
    // A kept file is reported through errno alone, without a message.
    if (!(keep_existing && error == EEXIST)) std::fprintf(stderr, "quondemo: cannot write '%s': %s\n", path, why.c_str());
    errno = error;
    return false;
}

bool screenshot_take(const Image* frame, char* name, size_t size)
{
    if (!frame || !frame->pixels || frame->width <= 0 || frame->height <= 0) return false;
    // A key pressed again and again into a full disk or a read-only folder
    // says why once, and again only when the reason changes.
    static int last = 0;
    static std::string last_reason;
    // The search resumes after the last number written: after quon-00007.png it tries 8. A failure
    // leaves the number alone, so the next call tries the same name again.
    for (int n = last + 1; n <= 99999; n++) {
        std::snprintf(name, size, "quon-%05d.png", n);
        std::string why;
        if (write_file(frame, name, true, &why)) {
            last = n;
            last_reason.clear();
            return true;
        }
        if (errno == EEXIST) continue;
        if (why != last_reason) std::fprintf(stderr, "quondemo: cannot write '%s': %s\n", name, why.c_str());
        last_reason = why;
        return false;
    }
    std::fprintf(stderr, "quondemo: no free name quon-NNNNN.png left in the working directory\n");
    return false;
}

#else  // built without libpng

bool screenshot_built_in() { return false; }

bool screenshot_write_png(const Image*, const char*, bool)
{
    std::fprintf(stderr, "quondemo: screenshots were not built in (libpng was missing at build time)\n");
    return false;
}

bool screenshot_take(const Image* frame, char* name, size_t size)
{
    (void)name;
    (void)size;
    // Only prints the message and returns false; `name` is left untouched.
    return screenshot_write_png(frame, "", false);
}

#endif

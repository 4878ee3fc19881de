#include "media/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if QUON_HAVE_PNG

#include <png.h>

#include <vector>

bool screenshot_built_in() { return true; }

namespace {

// libpng reports a failure by jumping back here; the message goes with it.
struct PngFailure {
    jmp_buf jump;
    char message[128];
};

void png_failed(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    longjmp(failure->jump, 1);
}

void png_warned(png_structp, png_const_charp) {}

// Everything that lives across the jump is made before it.
bool write_png(const Image* frame, FILE* file, const std::vector<uint8_t>& rgb, PngFailure* failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, png_failed, png_warned);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<size_t>(frame->height));
    for (int32_t y = 0; y < frame->height; y++)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgb.data()) + static_cast<size_t>(y) * static_cast<size_t>(frame->width) * 3;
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

}  // namespace

bool screenshot_write_png(const Image* frame, const char* path, bool keep_existing)
{
    if (!frame || !frame->pixels || frame->width <= 0 || frame->height <= 0 || !path) return false;
    FILE* file = std::fopen(path, keep_existing ? "wbx" : "wb");
    if (!file) {
        const int error = errno;
        if (!(keep_existing && error == EEXIST))
            std::fprintf(stderr, "quondemo: cannot write '%s': %s\n", path, std::strerror(error));
        errno = error;
        return false;
    }
    std::vector<uint8_t> rgb(img_pixel_count(frame) * 3);
    for (size_t i = 0; i < img_pixel_count(frame); i++) {
        const uint32_t p = frame->pixels[i];
        rgb[3 * i] = static_cast<uint8_t>(p >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(p >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(p);
    }
    PngFailure failure = {};
    bool written = write_png(frame, file, rgb, &failure);
    const int close_error = std::fclose(file) != 0 ? errno : 0;
    if (!written || close_error) {
        std::fprintf(stderr, "quondemo: cannot write '%s': %s\n", path,
                     close_error ? std::strerror(close_error) : failure.message[0] ? failure.message : "libpng failed");
        std::remove(path);
        return false;
    }
    return true;
}

#else  // built without libpng

bool screenshot_built_in() { return false; }

bool screenshot_write_png(const Image*, const char*, bool)
{
    std::fprintf(stderr, "quondemo: screenshots were not built in (libpng was missing at build time)\n");
    return false;
}

#endif

bool screenshot_take(const Image* frame, char* name, size_t size)
{
    if (!screenshot_built_in()) return screenshot_write_png(frame, "", false);
    static int last = 0;
    for (int n = last + 1; n <= 99999; n++) {
        std::snprintf(name, size, "quon-%05d.png", n);
        if (screenshot_write_png(frame, name, true)) {
            last = n;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    std::fprintf(stderr, "quondemo: no free name quon-NNNNN.png left in the working directory\n");
    return false;
}

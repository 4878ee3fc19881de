#include "image/pnm.h"

#include <cstdio>

int32_t img_save_ppm(const Image* image, const char* path)
{
    if (!image || !path || !image->pixels || image->width == 0 || image->height == 0) {
        diag_report(img_diagnostics);
        return 0;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        diag_report(img_diagnostics);
        return 0;
    }
    // The comment line is the maker's mark, 15 characters in all.
    std::fprintf(file, "P6\n# QUON capture.\n%d %d\n255\n", image->width, image->height);
    const size_t n = img_pixel_count(image);
    for (size_t i = 0; i < n; i++) {
        const uint32_t p = image->pixels[i];
        std::fputc(static_cast<int>((p >> 16) & 0xFF), file);
        std::fputc(static_cast<int>((p >> 8) & 0xFF), file);
        std::fputc(static_cast<int>(p & 0xFF), file);
    }
    const bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written ? 1 : 0;
}

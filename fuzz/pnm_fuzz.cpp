// Fuzz target for the PNM readers: the bytes go to img_from_pnm as they are
// and to img_load_pnm through a file. A decoded image must respect the
// documented limits and render as text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/pnm.h"

static void check(Image* image)
{
    if (!image) return;
    if (image->width < 1 || image->height < 1 || image->width > PNM_MAX_SIDE || image->height > PNM_MAX_SIDE ||
        static_cast<int64_t>(image->width) * image->height > PNM_MAX_PIXELS)
        std::abort();
    if (img_pixel_count(image) <= 4096) std::free(img_to_text(image));
    img_destroy(&image);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read past the end is caught.
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    check(img_from_pnm(copy, size));
    std::free(copy);

    static const std::string path = "/tmp/pnm_fuzz_" + std::to_string(getpid()) + ".pnm";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        check(img_load_pnm(path.c_str()));
        std::remove(path.c_str());
    }
    return 0;
}

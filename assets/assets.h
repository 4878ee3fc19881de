// The compiled-in pictures and texts. Each file under assets/ is embedded by
// the build as the Asset asset_<file name without extension>; the bytes are
// followed by a NUL that `size` does not count, so texts can be read as C
// strings.
#pragma once

#include <cstddef>

struct Asset {
    const unsigned char* data;
    size_t size;
};

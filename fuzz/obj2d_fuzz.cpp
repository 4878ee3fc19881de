// Fuzz target: the 2D object text reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vector/obj2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a C string: terminate a copy.
    std::vector<char> text(size + 1, '\0');
    if (size) std::memcpy(text.data(), data, size);
    List* objects = obj2d_parse_text(text.data());
    if (objects) {
        // Touch what came back so a bad pointer shows up here.
        for (int32_t i = 0; i < objects->count; i++) {
            Obj2D* object = static_cast<Obj2D*>(objects->items[i]);
            if (!object) continue;
            obj2d_set_colour(object, 0x123456);
            obj2d_update_farthest(object);
            Obj2D* clone = obj2d_clone(object);
            obj2d_free(&clone);
        }
    }
    obj2d_free_list(&objects);
    return 0;
}

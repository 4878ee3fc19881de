// Fuzz target: the Sample text reader and the raw integer reader on
// arbitrary bytes. The first byte picks the reader and, for raw input, the
// width, byte order and sign (invalid combinations included, which must be
// refused); the rest is the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/sample.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    Sample* sample = nullptr;
    if (pick & 1) {
        // A copy of exactly the input's length, so a read past its end shows.
        char* text = static_cast<char*>(std::malloc(length ? length : 1));
        if (!text) return 0;
        std::memcpy(text, body, length);
        sample = sample_parse_text(text, length);
        std::free(text);
    } else {
        static const int32_t widths[] = {8, 16, 24, 32, 0, 12, -8, 64};
        const int32_t bits = widths[(pick >> 1) & 7];
        const char order = pick & 16 ? 'b' : (pick & 64 ? 'x' : 'l');
        const char sign = pick & 32 ? 'u' : (pick & 128 ? '?' : 's');
        sample = sample_read_raw(body, length, bits, order, sign);
    }
    fuzz_touch_and_free(sample);
    return 0;
}

// Fuzz target: the WAVE, raw and SAM readers on arbitrary bytes. The first
// byte picks the reader and the raw sign and byte order; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "audio/sam.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    SampleFile file{};
    file.sign = pick & 4 ? 'u' : 's';
    file.byte_order = pick & 8 ? 'b' : 'l';
    static const SamKind kinds[] = {SamKind::wav, SamKind::sam, SamKind::raw, SamKind::other};
    Sample* sample = sam_parse(&file, kinds[pick & 3], data + 1, size - 1);
    fuzz_touch_and_free(sample);
    return 0;
}

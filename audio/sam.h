// SAM: a Sample together with what is needed to store it in a file or read
// it back, and a play position.
//
// The demo only uses the record as the link between a Sample and its play
// position. The file readers and writers pick the kind by the path's
// extension, case-insensitively: "wav" is RIFF WAVE (16-bit mono PCM when
// written), "raw" the bare 16-bit elements in the record's sign and byte
// order, anything else the module's own format:
//   SAM / ASCII or binary / signed / bits 16 / little endian / chanels 1 /
//   <count>, then one decimal line per element (ASCII) or two bytes each,
//   low byte first (binary).
// Files are read whole into memory and parsed from there with the length in
// hand; the memory parsers are the same code the fuzz target drives.
// WAVE files are read as PCM of 8, 16, 24 or 32 bits, taking the first
// channel of each frame and scaling it to 16-bit full scale. Compressed
// WAVE formats and writing other widths are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "audio/sample.h"
#include "base/diag.h"

struct SampleFile {
    Sample* sample;     // not owned; null at creation
    char* path;         // owned copy, or null
    FILE* stream;       // open only inside a read or write
    char storage;       // 'A'/'a' decimal text, otherwise bytes ('B'/'b')
    char sign;          // 'u' offset binary, otherwise two's complement ('s')
    char byte_order;    // 'b' big endian, otherwise little endian ('l')
    int32_t position;   // play position, an index into the Sample
    char play_mode;     // 'l' or 'p': never runs out
};

extern Diagnostics sam_diagnostics;   // "SAM error."

// Files larger than this are refused rather than read into memory.
constexpr size_t SAM_MAX_FILE_BYTES = size_t{256} << 20;

// By the path's extension; `other` is written in the module's format and
// refused by the reader.
enum class SamKind { wav, raw, sam, other };

// Exits the program with status -1 when memory runs out.
SampleFile* sam_new();
void sam_free(SampleFile** file);                   // the Sample is not released
void sam_attach(SampleFile* file, Sample* sample);  // the earlier Sample is not released
int32_t sam_set_path(SampleFile* file, const char* path);   // 0, or -1 when refused

// True once the position has passed the last element, unless the play mode
// is 'l' or 'p'. A null record or Sample counts as ended.
bool sam_at_end(const SampleFile* file);
// The low `bits` bits of value as a signed number; bits in 1 .. 32.
int32_t sam_sign_extend(uint32_t value, int32_t bits);

SamKind sam_kind_of(const char* path);
// Write the attached Sample to the path / read the path into a new Sample,
// attached to the record (the caller owns it). 0 on success, -1 refused.
int32_t sam_write(SampleFile* file);
int32_t sam_read(SampleFile* file);

// The parsers behind sam_read: a new Sample, or null for a refused input
// (`other` is refused). The raw parser uses the record's sign and byte order.
Sample* sam_parse(const SampleFile* file, SamKind kind, const unsigned char* data, size_t size);

// SAMPLE: a growable sequence of signed 32-bit integers with whole-sequence
// arithmetic.
//
// Glossary of the audio code:
//   sample   one element; mono, SAMPLE_RATE per second, full scale is the
//            signed 16-bit range (elements may leave it until the device
//            narrows them on output)
//   block    the slice of a Sample written to the device in one frame
//   loop     the four-second mix the device plays over and over
//   pattern  a loop-long buffer of instrument hits blended into the loop
//
// The same type is the system's general integer array, so element access
// and growth validate their arguments. Arithmetic wraps at 32 bits, never
// saturates. File formats live in the SAM module; this one only has the
// text form and raw integers in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/diag.h"

constexpr int32_t SAMPLE_RATE = 44100;

struct Sample {
    int32_t count;      // elements in use, 0 <= count <= capacity
    int32_t capacity;   // elements allocated
    int32_t* items;     // capacity elements, owned; null exactly when capacity is 0
};

extern Diagnostics sample_diagnostics;   // "SAMPLE error"

Sample* sample_new();                                   // count 0, capacity 32
void sample_free(Sample** sample);
void sample_reserve(Sample* sample, int32_t n);         // capacity becomes exactly n
void sample_resize(Sample* sample, int32_t n);          // count becomes n
void sample_push(Sample* sample, int32_t value);
int32_t sample_get(const Sample* sample, int32_t index);
void sample_set(Sample* sample, int32_t index, int32_t value);
void sample_copy_range(const Sample* source, Sample* destination, int32_t n,
                       int32_t source_start, int32_t destination_start);
void sample_ramp(Sample* sample, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void sample_clear(Sample* sample);
int32_t sample_max(const Sample* sample);
int32_t sample_min(const Sample* sample);
int32_t sample_argmax(const Sample* sample);
int32_t sample_argmin(const Sample* sample);
// Both positions in one pass: sample_argmax and sample_argmin (0 and 0 when empty).
void sample_arg_extremes(const Sample* sample, int32_t* argmax, int32_t* argmin);
void sample_mul(Sample* sample, const Sample* other);   // over the common length
void sample_add(Sample* sample, const Sample* other);   // over the common length
void sample_shr(Sample* sample, int32_t n);             // arithmetic, n in 0..31
void sample_scale(Sample* sample, int32_t factor);
void sample_div(Sample* sample, int32_t divisor);       // truncates toward zero
void sample_normalize(Sample* sample, int32_t level);   // peak magnitude becomes level
// destination = source normalised to level: its count becomes source's, the
// elements those sample_normalize would leave in a copy.
void sample_normalized_copy(const Sample* source, Sample* destination, int32_t level);
void sample_rotate(Sample* sample, int32_t amount);     // towards higher indices
Sample* sample_clone(const Sample* sample);             // capacity = count

// Not used by the demo itself.
void sample_remove_at(Sample* sample, int32_t index);               // closes the gap
void sample_insert(Sample* sample, int32_t index, int32_t value);   // before index 0..count
void sample_insert_all(Sample* sample, int32_t index, const Sample* other);
int32_t sample_find(const Sample* sample, int32_t start, int32_t key);   // -1 if absent
void sample_reverse(Sample* sample);
void sample_shl(Sample* sample, int32_t n);                         // n in 0..31, wrapping
void sample_add_shifted(Sample* sample, const Sample* other, int32_t factor);   // += (f*o) >> 16
void sample_add_ratio(Sample* sample, const Sample* other, int32_t factor, int32_t divisor);
void sample_fit_range(Sample* sample, int32_t low, int32_t high);   // min..max onto low..high
int32_t sample_match_count(const Sample* sample, const Sample* other, int32_t offset);
int32_t sample_best_offset(const Sample* sample, const Sample* other);
void sample_resample(Sample* sample, int32_t length);               // nearest-index stepping
void sample_rotate_left(Sample* sample, int32_t amount);
Sample* sample_slice(const Sample* sample, int32_t start, int32_t end);   // [start, end)
Sample* sample_from_chars(const char* chars, int32_t n);            // signed bytes
void sample_copy_into(const Sample* source, Sample* destination);   // leading elements
bool sample_equal(const Sample* a, const Sample* b);
// "SAMPLE { <count>", then "\n<value>" per element, then " }\n". The text
// is malloc'd; the caller frees it.
char* sample_to_text(const Sample* sample);
Sample* sample_parse_text(const char* text, size_t size);
// Raw integers of 8, 16, 24 or 32 bits, byte order 'b' or 'l', sign 's'
// (two's complement) or 'u' (offset binary). Writing returns the bytes
// stored into `out`; reading ignores a trailing partial element.
size_t sample_write_raw(const Sample* sample, unsigned char* out, size_t size,
                        int32_t bits, char order, char sign);
Sample* sample_read_raw(const unsigned char* data, size_t size, int32_t bits, char order,
                        char sign);

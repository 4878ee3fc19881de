// PNM pictures in and out: the P1-P6 decoder for the compiled-in pictures
// and for files, the raw P6 frame writer and the "IMG{" P3 text block.
//
// The bitmap formats (P1, P4) read 1 as white and 0 as black, the reverse
// of the usual PBM reading: the embedded bitmaps are drawn that way. The
// maximum value is read but not used; samples go into the channels as they
// stand, without scaling.
//
// Bounds of the decoders (both refuse with null, never read past the data):
//   - width and height at most PNM_MAX_SIDE each and at most PNM_MAX_PIXELS
//     together; a header number too big for 32 bits saturates and is then
//     refused by those limits;
//   - a header that does not complete, a comment that never ends, or a
//     raster shorter than the image (a missing digit in P1-P3, missing bytes
//     in P4-P6) is refused;
//   - P2 and P3 samples above 255 are clamped to 255 per channel;
//   - P5 and P6 with a maximum value above 255 (two bytes per sample) are
//     refused, P2 and P3 accept any maximum value.
// Files are read whole into memory, at most PNM_MAX_FILE_BYTES.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/img.h"

constexpr int32_t PNM_MAX_SIDE = 16384;
constexpr int64_t PNM_MAX_PIXELS = int64_t{1} << 26;
constexpr size_t PNM_MAX_FILE_BYTES = size_t{1} << 30;

// Decodes the PNM image in the size bytes at data; null when refused.
Image* img_from_pnm(const unsigned char* data, size_t size);
// Reads and decodes a PNM file. Unlike img_from_pnm, the byte ending a
// header number is consumed with it, and a P1 pixel is a whole number.
Image* img_load_pnm(const char* path);
// Writes the image as a raw P6 file; 1 on success, 0 when refused.
int32_t img_save_ppm(const Image* image, const char* path);
// The image as "IMG{\nP3\n<w> <h>\n255\n" then six pixels per line and "}\n";
// "IMG{}" for an image without pixels. malloc'd, the caller frees it.
char* img_to_text(const Image* image);

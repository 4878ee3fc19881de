// PNM pictures in and out: the P1-P6 decoder for the compiled-in pictures
// and files, the raw P6 frame writer and the P3 text block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/img.h"

// Writes the image as a raw P6 file; 1 on success, 0 when refused.
int32_t img_save_ppm(const Image* image, const char* path);

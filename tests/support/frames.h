// Test helper: a frame's pixels folded into one number (64-bit FNV-1a over
// the pixel words), so that runs of frames compare cheaply.
#pragma once

#include <cstdint>

#include "image/img.h"

constexpr uint64_t FRAME_HASH_START = 1469598103934665603ull;   // FNV-1a offset basis

inline uint64_t frame_hash(const Image* frame, uint64_t hash = FRAME_HASH_START)
{
    for (size_t i = 0; i < img_pixel_count(frame); i++) hash = (hash ^ frame->pixels[i]) * 1099511628211ull;
    return hash;
}

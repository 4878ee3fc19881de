// HUGEPOOL: zeroed buffers of 64 KiB to 2 MiB carved out of 2 MiB chunks
// that the kernel is asked to back with huge pages.
//
// Every frame walks several 256 KiB images after a sleep in which other
// processes ran, so their pages are cold. With 4 KiB pages a walk pays a page
// table lookup every 4 KiB, and in a virtual machine each lookup is a nested
// walk; a few 2 MiB pages hold all the frame's images under a handful of TLB
// entries. Chunks are kept for reuse and never returned to the system.
//
// Sizes outside the pool's range, and a pool that cannot map a chunk, fall
// back to calloc; hugepool_free tells the two apart by address. Single
// threaded, as the program is.
#pragma once

#include <cstddef>

constexpr size_t HUGEPOOL_CHUNK = size_t{2} << 20;
constexpr size_t HUGEPOOL_BLOCK = size_t{64} << 10;

// A zeroed buffer of at least `bytes` bytes, or null when memory is exhausted.
void* hugepool_calloc(size_t bytes);
// hugepool_calloc, except in a build under AddressSanitizer: there buffers
// stay on its checked heap, where a write past one is caught.
void* hugepool_buffer(size_t bytes);
// Releases a buffer of hugepool_calloc; null is ignored.
void hugepool_free(void* buffer);
// Whether the buffer lies in one of the pool's chunks (else it came from calloc).
bool hugepool_owns(const void* buffer);

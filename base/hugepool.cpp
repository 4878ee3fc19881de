/*
 * Hands out zeroed buffers as runs of 64 KiB blocks, tracked in each chunk by bit masks. An
 * allocation tries the mapped chunks in order, maps another when none has a long enough run, and
 * otherwise turns to calloc. Freeing finds the chunk by address and reads the run length recorded
 * at allocation, so it must be given the start of the buffer.
 */
#include "base/hugepool.h"

#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int BLOCKS = static_cast<int>(HUGEPOOL_CHUNK / HUGEPOOL_BLOCK);   // 32, one bit each
constexpr int MAX_CHUNKS = 64;                                             // 128 MiB at most

struct Chunk {
    char* base;
    uint32_t used;          // blocks handed out
    uint32_t dirty;         // blocks written since the kernel zeroed them
    uint8_t run[BLOCKS];    // blocks of the buffer starting at each block
};

Chunk chunks[MAX_CHUNKS];
int chunk_count = 0;

// Sets the bits first to first + blocks - 1: run_mask(2, 3) is 7 << 2 = 0x1C. A full chunk is
// handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t run_mask(int first, int blocks)
{
    const uint32_t ones = blocks >= 32 ? ~uint32_t{0} : (uint32_t{1} << blocks) - 1;
    return ones << first;
}

// First fit of `blocks` free blocks in a chunk, or -1.
int find_run(const Chunk& chunk, int blocks)
{
    for (int first = 0; first + blocks <= BLOCKS; first++)
        if ((chunk.used & run_mask(first, blocks)) == 0) return first;
    return -1;
}

Chunk* map_chunk()
{
    if (chunk_count == MAX_CHUNKS) return nullptr;
    // Twice the size, then trimmed to a 2 MiB aligned chunk, which is what
    // a huge page needs.
    void* raw = mmap(nullptr, 2 * HUGEPOOL_CHUNK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to the next chunk boundary. A mapping from 3 MiB to 7 MiB gives a chunk at 4 MiB,
    // and the 1 MiB on either side is unmapped.
    const uintptr_t aligned = (start + HUGEPOOL_CHUNK - 1) & ~(HUGEPOOL_CHUNK - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t tail = aligned + HUGEPOOL_CHUNK;
    if (start + 2 * HUGEPOOL_CHUNK > tail) munmap(reinterpret_cast<void*>(tail), start + 2 * HUGEPOOL_CHUNK - tail);
    char* base = reinterpret_cast<char*>(aligned);
    madvise(base, HUGEPOOL_CHUNK, MADV_HUGEPAGE);   // only advice: small pages still work
    Chunk& chunk = chunks[chunk_count++];
    chunk = Chunk{base, 0, 0, {}};
    return &chunk;
}

Chunk* chunk_of(const void* buffer)
{
    const char* p = static_cast<const char*>(buffer);
    for (int i = 0; i < chunk_count; i++)
        if (p >= chunks[i].base && p < chunks[i].base + HUGEPOOL_CHUNK) return &chunks[i];
    return nullptr;
}

}  // namespace

void* hugepool_calloc(size_t bytes)
{
    // A request for 0 bytes asks for 1, so that a null result means only that memory ran out.
    if (bytes < HUGEPOOL_BLOCK || bytes > HUGEPOOL_CHUNK) return std::calloc(bytes ? bytes : 1, 1);
    // Rounds up to whole blocks: 100 KiB takes two.
    const int blocks = static_cast<int>((bytes + HUGEPOOL_BLOCK - 1) / HUGEPOOL_BLOCK);
    Chunk* chunk = nullptr;
    int first = -1;
    for (int i = 0; i < chunk_count && first < 0; i++)
        if ((first = find_run(chunks[i], blocks)) >= 0) chunk = &chunks[i];
    if (first < 0) {
        chunk = map_chunk();
        if (!chunk) return std::calloc(bytes, 1);
        first = 0;
    }
    const uint32_t mask = run_mask(first, blocks);
    chunk->used |= mask;
    // The length is stored only at the first block, where hugepool_free looks it up.
    chunk->run[first] = static_cast<uint8_t>(blocks);
    char* buffer = chunk->base + static_cast<size_t>(first) * HUGEPOOL_BLOCK;
    // Blocks the kernel handed out are zero already; reused ones are cleared.
    for (uint32_t dirty = chunk->dirty & mask; dirty != 0; dirty &= dirty - 1)
        std::memset(chunk->base + static_cast<size_t>(std::countr_zero(dirty)) * HUGEPOOL_BLOCK, 0, HUGEPOOL_BLOCK);
    chunk->dirty |= mask;
    return buffer;
}

void hugepool_free(void* buffer)
{
    if (!buffer) return;
    Chunk* chunk = chunk_of(buffer);
    if (!chunk) {
        std::free(buffer);
        return;
    }
    const int first = static_cast<int>(static_cast<size_t>(static_cast<char*>(buffer) - chunk->base) / HUGEPOOL_BLOCK);
    // The run length must be read before it is reset. The dirty bits stay set, so the next buffer
    // over these blocks is cleared first.
    chunk->used &= ~run_mask(first, chunk->run[first]);
    chunk->run[first] = 0;
}

#if defined(__SANITIZE_ADDRESS__)
#define HUGEPOOL_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUGEPOOL_CHECKED_HEAP 1
#endif
#endif

void* hugepool_buffer(size_t bytes)
{
#ifdef HUGEPOOL_CHECKED_HEAP
    // hugepool_free still works on this buffer: it lies in no chunk and goes to free.
    return std::calloc(bytes ? bytes : 1, 1);
#else
    return hugepool_calloc(bytes);
#endif
}

bool hugepool_owns(const void* buffer) { return buffer && chunk_of(buffer); }

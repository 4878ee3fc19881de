/*
 * Exercises the pool with sizes at the edges of its range, memory reused after a free, buffers of
 * mixed sizes, and the kernel's record of the mapping. Tests fill buffers with non-zero bytes
 * before giving them back, so recycled memory that was not cleared shows up in a later zero check.
 * The pool outlives a single test, so each test frees what it took.
 */
#include "base/hugepool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool all_zero(const void* buffer, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    for (size_t i = 0; i < bytes; i++)
        if (p[i] != 0) return false;
    return true;
}

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The VmFlags line of the mapping that holds the address.
std::string vm_flags_of(const void* p)
{
    FILE* maps = std::fopen("/proc/self/smaps", "r");
    if (!maps) return "";
    char line[512];
    bool inside = false;
    std::string flags;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        // Only a mapping's header line has two hex numbers joined by a dash before its first
        // space. It sets inside anew, and the field lines up to the next header belong to it. The
        // end address is exclusive.
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2 && std::strchr(line, '-') < std::strchr(line, ' '))
            inside = address(p) >= from && address(p) < to;
        else if (inside && std::strncmp(line, "VmFlags:", 8) == 0)
            flags = line;
    }
    std::fclose(maps);
    return flags;
}

}  // namespace

TEST(HugePool, TakesBuffersOfItsRangeAndLeavesTheRestToCalloc)
{
    struct Case {
        size_t bytes;
        bool pooled;
    };
    // Both edges of the range are tried from either side: HUGEPOOL_BLOCK and HUGEPOOL_CHUNK are
    // pooled, one byte less and one byte more are not. Zero bytes must still give a pointer.
    const Case cases[] = {
        {0, false},
        {1024, false},
        {HUGEPOOL_BLOCK - 1, false},
        {HUGEPOOL_BLOCK, true},
        {256 * 1024, true},
        {256 * 1024 + 1, true},
        {HUGEPOOL_CHUNK, true},
        {HUGEPOOL_CHUNK + 1, false},
        {3 * HUGEPOOL_CHUNK, false},
    };
    for (const Case& c : cases) {
        void* p = hugepool_calloc(c.bytes);
        ASSERT_NE(p, nullptr) << c.bytes;
        EXPECT_EQ(hugepool_owns(p), c.pooled) << c.bytes;
        EXPECT_TRUE(all_zero(p, c.bytes)) << c.bytes;
        if (c.pooled) {
            EXPECT_EQ(address(p) % HUGEPOOL_BLOCK, 0u) << c.bytes;
        }
        if (c.bytes == HUGEPOOL_CHUNK) {
            EXPECT_EQ(address(p) % HUGEPOOL_CHUNK, 0u);
        }
        std::memset(p, 0x5A, c.bytes);
        hugepool_free(p);
    }
    hugepool_free(nullptr);
}

TEST(HugePool, AFreedBufferIsHandedOutAgainZeroed)
{
    void* first = hugepool_calloc(256 * 1024);
    std::memset(first, 0xAB, 256 * 1024);
    hugepool_free(first);
    void* again = hugepool_calloc(256 * 1024);
    // The same address is what gives the zero check its force: this memory held 0xAB a moment ago.
    EXPECT_EQ(again, first);
    EXPECT_TRUE(all_zero(again, 256 * 1024));
    hugepool_free(again);
}

TEST(HugePool, BuffersNeverOverlap)
{
    // Mixed sizes, some freed between, each filled with its own byte.
    const size_t sizes[] = {256 * 1024, HUGEPOOL_BLOCK, 700 * 1024, HUGEPOOL_CHUNK, 256 * 1024, 130 * 1024,
                            256 * 1024, 1500 * 1024, HUGEPOOL_BLOCK, 256 * 1024, 256 * 1024, 256 * 1024};
    std::vector<std::pair<unsigned char*, size_t>> live;
    unsigned char fill = 1;
    for (size_t bytes : sizes) {
        auto* p = static_cast<unsigned char*>(hugepool_calloc(bytes));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(hugepool_owns(p));
        ASSERT_TRUE(all_zero(p, bytes)) << bytes;
        std::memset(p, fill++, bytes);
        live.emplace_back(p, bytes);
        if (live.size() % 3 == 0) {   // free every third one, then fill its hole again
            hugepool_free(live[live.size() - 2].first);
            live.erase(live.end() - 2);
        }
    }
    for (auto [p, bytes] : live) {
        for (size_t i = 0; i < bytes; i += 4096) ASSERT_EQ(p[i], p[0]);
        ASSERT_EQ(p[bytes - 1], p[0]);
    }
    // The loop above compares a buffer with its own first byte, so one overwritten as a whole
    // would pass it; two buffers with the same fill byte give that away here.
    for (size_t a = 0; a < live.size(); a++)
        for (size_t b = a + 1; b < live.size(); b++) EXPECT_NE(live[a].first[0], live[b].first[0]);
    for (auto [p, bytes] : live) hugepool_free(p);
}

TEST(HugePool, ChunksAreAdvisedForHugePages)
{
    void* p = hugepool_calloc(256 * 1024);
    const std::string flags = vm_flags_of(p);
    ASSERT_FALSE(flags.empty());
    // hg marks a mapping advised with MADV_HUGEPAGE; it shows the advice, whether or not huge
    // pages back the memory.
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    hugepool_free(p);
}

// Test helper: temporary files, and raw 16-bit sound read back from a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A path in the test's temporary folder, its own for this process.
inline std::string temp_path(const std::string& name)
{
    return testing::TempDir() + "quon_" + std::to_string(getpid()) + "_" + name;
}

// A new empty file in /tmp, open as `fd` (the test's to close or to hand
// to what closes it), removed when it goes.
struct TempFile {
    std::string path = "/tmp/quon_test_XXXXXX";
    int fd;
    TempFile() : fd(mkstemp(path.data())) {}
    ~TempFile() { unlink(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
};

// The file's bytes as 16-bit samples in the machine's order; a trailing odd
// byte is left out.
inline std::vector<int16_t> read_samples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

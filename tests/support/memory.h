// Test helper: the resident memory of a process.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();
#endif

// Resident KiB of process `pid`, or of this one (0). For this process under
// AddressSanitizer the freed blocks waiting in its quarantine are handed
// back first, or its churn hides the program's own memory.
inline long resident_kib(pid_t pid = 0)
{
#if defined(__SANITIZE_ADDRESS__)
    if (pid == 0) __sanitizer_purge_allocator();
#endif
    long size = 0, resident = 0;
    const std::string path = pid ? "/proc/" + std::to_string(pid) + "/statm" : "/proc/self/statm";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

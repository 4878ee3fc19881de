// Test helper: text compared as it reads, whatever its line breaks.
#pragma once

#include <string>

// Runs of spaces and line breaks as one space.
inline std::string flowed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    return out;
}

// Writes the manual page: the template (TEMPLATE, its version already in)
// with its two marker lines replaced by the option and key sections, made
// from the program's own tables, the ones --help prints. Run by the build:
// man_page TEMPLATE OUTPUT.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/keys.h"
#include "driver/options.h"

namespace {

// Text as roff reads it: minus signs and backslashes escaped, and a line
// that would start with a control character kept as text.
std::string roff(const std::string& text)
{
    std::string out = text.empty() || (text[0] != '.' && text[0] != '\'') ? "" : "\\&";
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

std::string option_section()
{
    std::string out;
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        const OptionEntry& e = OPTION_TABLE[i];
        const std::string name = roff(std::string("--") + e.name);
        out += ".TP\n";
        out += e.value ? ".BI " + name + " \" " + roff(e.value) + "\"\n" : ".B " + name + "\n";
        out += roff(e.does) + "\n";
    }
    return out;
}

std::string key_section()
{
    std::string out;
    for (size_t i = 0; i < KEY_COMMAND_COUNT; i++)
        out += ".TP\n.B " + roff(KEY_COMMANDS[i].name) + "\n" + roff(KEY_COMMANDS[i].does) + "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: man_page TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "man_page: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream page;
    for (std::string line; std::getline(in, line);) {
        if (line == R"(.\" the options, from OPTION_TABLE)")
            page << option_section();
        else if (line == R"(.\" the keys, from KEY_COMMANDS)")
            page << key_section();
        else
            page << line << "\n";
    }
    std::ofstream out(argv[2]);
    out << page.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "man_page: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

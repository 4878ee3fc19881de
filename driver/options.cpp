#include "driver/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Each option's value reader: false refuses the value.
using OptionReader = bool (*)(DemoOptions*, const char* value);

struct OptionEntry {
    const char* name;      // without the leading "--"
    const char* value;     // the value's name in --help; null for a switch
    const char* does;      // one line for --help
    OptionReader read;
};

bool read_count(const char* text, int64_t low, int64_t high, int64_t* out)
{
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *out = n;
    return true;
}

bool read_zoom(DemoOptions* o, const char* v)
{
    int64_t n;
    if (!read_count(v, 1, 8, &n)) return false;
    o->zoom = static_cast<int32_t>(n);
    return true;
}

bool read_sound(DemoOptions* o, const char* v)
{
    static const struct { const char* name; SoundChoice choice; } choices[] = {
        {"auto", SoundChoice::automatic}, {"oss", SoundChoice::oss}, {"alsa", SoundChoice::alsa}, {"none", SoundChoice::none}};
    for (const auto& c : choices)
        if (std::strcmp(v, c.name) == 0) {
            o->sound = c.choice;
            return true;
        }
    return false;
}

bool read_frames(DemoOptions* o, const char* v) { return read_count(v, 1, INT64_MAX, &o->frames); }

bool read_passes(DemoOptions* o, const char* v)
{
    int64_t n;
    if (!read_count(v, 1, INT32_MAX, &n)) return false;
    o->passes = static_cast<int32_t>(n);
    return true;
}

bool read_text(const char* v, const char** out)
{
    if (!v || !*v) return false;
    *out = v;
    return true;
}

const OptionEntry OPTION_TABLE[] = {
    {"zoom", "N", "show every pixel as an N x N block, N from 1 to 8 (1)", read_zoom},
    {"fullscreen", nullptr, "start in fullscreen (F11 toggles it)",
     [](DemoOptions* o, const char*) { return o->fullscreen = true; }},
    {"sound", "WAY", "auto, oss, alsa or none (auto: /dev/dsp, then ALSA, then silence)", read_sound},
    {"alsa-device", "NAME", "the ALSA PCM device to play through (default)",
     [](DemoOptions* o, const char* v) { return read_text(v, &o->alsa_device); }},
    {"record", "FILE", "record the demo as it runs into the video FILE (.mkv, .mp4, .webm, ...)",
     [](DemoOptions* o, const char* v) { return read_text(v, &o->record); }},
    {"render", "FILE", "render the video FILE without a window, as fast as possible (with --frames or --passes)",
     [](DemoOptions* o, const char* v) { return read_text(v, &o->render); }},
    {"frames", "N", "--render: N presented frames", read_frames},
    {"passes", "N", "--render: N whole passes of the scene schedule", read_passes},
    {"capture", nullptr, "also write every presented frame to frame-NNNNN.ppm in the working directory",
     [](DemoOptions* o, const char*) { return o->capture = true; }},
    {"help", nullptr, "show this help and exit", [](DemoOptions* o, const char*) { return o->help = true; }},
    {"version", nullptr, "show the version and exit", [](DemoOptions* o, const char*) { return o->version = true; }},
};

bool refuse(const char* what, const char* arg)
{
    std::fprintf(stderr, "quondemo: %s '%s'\nTry 'quondemo --help'.\n", what, arg);
    return false;
}

}  // namespace

DemoOptions demo_options = options_defaults();

DemoOptions options_defaults()
{
    DemoOptions o = {};
    o.zoom = 1;
    o.sound = SoundChoice::automatic;
    o.alsa_device = "default";
    return o;
}

bool options_parse(int argc, char** argv, DemoOptions* options)
{
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) != 0 || arg[2] == '\0') return refuse("unknown option", arg);
        const char* name = arg + 2;
        const char* equals = std::strchr(name, '=');
        const size_t name_length = equals ? static_cast<size_t>(equals - name) : std::strlen(name);
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& e : OPTION_TABLE)
            if (std::strlen(e.name) == name_length && std::strncmp(e.name, name, name_length) == 0) entry = &e;
        if (!entry) return refuse("unknown option", arg);
        const char* value = nullptr;
        if (entry->value) {
            if (equals)
                value = equals + 1;
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return refuse("missing value for option", arg);
        } else if (equals) {
            return refuse("option takes no value", arg);
        }
        if (!entry->read(options, value)) {
            std::fprintf(stderr, "quondemo: bad value '%s' for option '--%s'\nTry 'quondemo --help'.\n",
                         value ? value : "", entry->name);
            return false;
        }
    }
    return true;
}

void options_print_list(FILE* out)
{
    for (const OptionEntry& e : OPTION_TABLE) {
        char left[40];
        std::snprintf(left, sizeof left, "--%s%s%s", e.name, e.value ? " " : "", e.value ? e.value : "");
        std::fprintf(out, "  %-20s %s\n", left, e.does);
    }
}

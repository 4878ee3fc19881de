/*
 * Turns the command line into a DemoOptions and prints the help and version texts. One table
 * drives both the parsing and the option list of the help: a row holds the name, the value's
 * placeholder, the help line and the function that checks and stores the value. options_parse
 * finds the row for an argument and runs its reader, and once the whole line is read it checks the
 * file names and the rules between options. Refusals made here go through options_refuse, which
 * prints the message and returns false, so a failing check can report and return in one statement.
 * options_parse sets no defaults itself, so the caller fills the struct with options_defaults
 * first.
 */
#include "driver/options.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "audio/xsnd.h"
#include "driver/keys.h"
#include "platform/xdpy.h"

namespace {

// Digits only (a sign where `low` is negative): " 3" and "+3" are no counts.
bool read_count(const char* text, int64_t low, int64_t high, int64_t* out)
{
    if (!text || !*text) return false;
    // A sign is skipped only for a range that reaches below zero: with low -30, "-6" leaves "6" to
    // check, while with low 1 the "-" itself fails the digit test. A lone "-" leaves nothing and
    // is refused.
    const char* digits = text + (low < 0 && (*text == '-' || *text == '+'));
    if (!*digits || std::strspn(digits, "0123456789") != std::strlen(digits)) return false;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number. Twenty nines pass the digit test and are caught only by this errno, because the
    // clamped result can equal `high` when that is INT64_MAX, as for --frames.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < low || n > high) return false;
    *out = n;
    return true;
}

// A count that fits an int32_t field.
bool read_int32(const char* text, int64_t low, int64_t high, int32_t* out)
{
    int64_t n;
    // The cast below loses nothing as long as the caller's bounds lie within int32_t. On a refusal
    // *out keeps its old value, so a default survives a bad count.
    if (!read_count(text, low, high, &n)) return false;
    *out = static_cast<int32_t>(n);
    return true;
}

bool read_zoom(DemoOptions* o, const char* v)
{
    if (!read_int32(v, 1, XDPY_MAX_ZOOM, &o->zoom)) return false;
    // Assigns and returns true in one go. The flag tells an explicit --zoom 1 from the default of
    // 1, which take_given_window needs in order to refuse the option beside a given window.
    return o->zoom_given = true;
}
bool read_fps(DemoOptions* o, const char* v) { return read_int32(v, 1, 120, &o->fps); }
bool read_gain(DemoOptions* o, const char* v) { return read_int32(v, XSND_GAIN_MIN_DB, XSND_GAIN_MAX_DB, &o->gain); }

bool read_sound(DemoOptions* o, const char* v)
{
    static const struct { const char* name; SoundWay choice; } choices[] = {
        {"auto", SoundWay::automatic}, {"oss", SoundWay::oss}, {"alsa", SoundWay::alsa}, {"none", SoundWay::none}};
    // Whole names in lower case only: "ALSA" or "als" matches nothing and is refused, with both
    // fields left as they were.
    for (const auto& c : choices)
        if (std::strcmp(v, c.name) == 0) {
            o->sound = c.choice;
            o->sound_given = true;
            return true;
        }
    return false;
}

bool read_frames(DemoOptions* o, const char* v) { return read_count(v, 1, INT64_MAX, &o->frames); }

bool read_passes(DemoOptions* o, const char* v) { return read_int32(v, 1, INT32_MAX, &o->passes); }

// An X window id as screen saver daemons write it: decimal, or hexadecimal
// after 0x. None (0) is no window.
bool read_window_id(const char* text, unsigned long* out)
{
    if (!text) return false;
    // The prefix alone decides the base: "0x1f" is read as 31, while "1f" is refused because f is
    // no decimal digit. "010" is ten, not octal.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text + (hex ? 2 : 0);
    // Also refuses a bare "0x", whose digits are empty. Since what remains is digits of the chosen
    // base only, strtoull below needs no end pointer.
    if (!*digits || std::strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789") != std::strlen(digits))
        return false;
    errno = 0;
    const unsigned long long n = std::strtoull(digits, nullptr, hex ? 16 : 10);
    // The upper bound keeps the id within 32 bits even where unsigned long is wider. Refusing 0
    // leaves that value free to mean that no window was named.
    if (errno != 0 || n == 0 || n > 0xFFFFFFFFu) return false;
    *out = static_cast<unsigned long>(n);
    return true;
}

// Stores the pointer, not a copy: the record, render, scenes and alsa_device fields point into
// argv after parsing, so argv must outlive the options. An empty value, as in --record=, is
// refused.
bool read_text(const char* v, const char** out)
{
    if (!v || !*v) return false;
    *out = v;
    return true;
}

}  // namespace

// The readers take the limit from the constant, but the help line is fixed text, so a changed
// limit has to stop the build until the line is changed too.
static_assert(XDPY_MAX_ZOOM == 8, "the --zoom line below names the zoom range");

// A null second field marks an option without a value; its reader is then called with a null
// pointer and must not look at it. Readers return whether the value was good, which is why the
// flag rows return the assignment of true. The order here is the order in the help.
const OptionEntry OPTION_TABLE[] = {
    {"zoom", "N", "show every pixel as an N x N block, N from 1 to 8 (1)", read_zoom},
    {"fullscreen", nullptr, "start in fullscreen (F11 toggles it)",
     [](DemoOptions* o, const char*) { return o->fullscreen = true; }},
    {"display-server", "WAY",
     "auto, wayland or x11 (auto: Wayland when WAYLAND_DISPLAY names a compositor that answers, else X11)",
     [](DemoOptions* o, const char* v) { return xdpy_server_named(v, &o->display_server); }},
    {"sound", "WAY", "auto, oss, alsa or none (auto: /dev/dsp, then ALSA, then silence)", read_sound},
    {"alsa-device", "NAME", "the ALSA PCM device to play through (default)",
     [](DemoOptions* o, const char* v) { return o->alsa_device_given = read_text(v, &o->alsa_device); }},
    {"record", "FILE", "record the demo as it runs into the video FILE (.mkv, .mp4, .webm, .gif, ...)",
     [](DemoOptions* o, const char* v) { return read_text(v, &o->record); }},
    {"render", "FILE", "render the video FILE without a window, as fast as possible (with --frames or --passes)",
     [](DemoOptions* o, const char* v) { return read_text(v, &o->render); }},
    {"frames", "N", "--render: N presented frames", read_frames},
    {"passes", "N", "--render: N whole passes of the scene schedule", read_passes},
    {"root", nullptr, "draw into the screen saver's window (XSCREENSAVER_WINDOW), or the root window when there is none",
     [](DemoOptions* o, const char*) { return o->root = true; }},
    {"window-id", "N", "draw into the X window N (decimal or 0x hexadecimal) as a screen saver",
     [](DemoOptions* o, const char* v) { return read_window_id(v, &o->window_id); }},
    {"scene", "NAMES", "play only these scenes (comma-separated, as --list-scenes names them), in this order, round "
                       "and round; the sort between them only where named",
     [](DemoOptions* o, const char* v) { return read_text(v, &o->scenes); }},
    {"list-scenes", nullptr, "list every scene's name and title and exit",
     [](DemoOptions* o, const char*) { return o->list_scenes = true; }},
    {"overwrite", nullptr, "--record, --render: replace FILE when it exists",
     [](DemoOptions* o, const char*) { return o->overwrite = true; }},
    {"fps", "N", "--record, --render: N frames a second in .mp4, .webm (40) and .gif (25; N divides 100)", read_fps},
    {"gain", "DB", "the volume: the music's level in whole decibels, -30 to 30, for the sound device and the "
                   "recording (0; the keys [ and ] change it); 17 is the most without clipping", read_gain},
    {"capture", nullptr, "also write every presented frame to frame-NNNNN.ppm in the working directory",
     [](DemoOptions* o, const char*) { return o->capture = true; }},
    {"help", nullptr, "show this help and exit", [](DemoOptions* o, const char*) { return o->help = true; }},
    {"version", nullptr, "show the version and exit", [](DemoOptions* o, const char*) { return o->version = true; }},
};

const size_t OPTION_COUNT = sizeof OPTION_TABLE / sizeof OPTION_TABLE[0];

namespace {

// The argument is passed as data for %s and never as the format, so a % typed by the user is
// printed as it is.
bool refuse(const char* what, const char* arg) { return options_refuse("%s '%s'", what, arg); }

const char* const HELP_ABOUT =
    "A real-time audiovisual demo for X11 and Wayland. It opens one 256 x 256\n"
    "window titled QUONVIEW, shows a start-up picture while it synthesises its\n"
    "instruments and music, then runs an endless schedule of software-rendered\n"
    "scenes with scroll text, titles and music until Escape. Every pixel and every\n"
    "sample is computed by the program itself.\n";

const char* const HELP_REST =
    "\n"
    "Sound:\n"
    "  --sound auto (the default) plays through the OSS device /dev/dsp when it\n"
    "  opens, else through ALSA (the PCM device of --alsa-device, \"default\"),\n"
    "  else the demo runs silent. --sound oss or --sound alsa takes that way only;\n"
    "  --sound none plays nothing.\n"
    "\n"
    "Display:\n"
    "  --display-server auto (the default) shows the window on the Wayland\n"
    "  compositor that WAYLAND_DISPLAY names when it answers, else on the X display\n"
    "  of DISPLAY. --display-server wayland or x11 (or QUON_DISPLAY_SERVER=wayland\n"
    "  or x11 in the environment, when the option is not given) takes that one only.\n"
    "\n"
    "Recordings (--record FILE, --render FILE): the extension picks the container,\n"
    "its codecs and its default size (--zoom N gives each pixel N x N instead):\n"
    "  .mkv   FFV1 + FLAC, lossless, every frame at its time   256 x 256 (x 1)\n"
    "  .mp4   H.264 + AAC, 40 frames a second                  1024 x 1024 (x 4)\n"
    "  .webm  VP9 + Vorbis, 40 frames a second                 1024 x 1024 (x 4)\n"
    "  .gif   the pictures only, 25 frames a second            512 x 512 (x 2)\n"
    "  other  FFmpeg's own codecs, 40 frames a second          1024 x 1024 (x 4)\n"
    "\n"
    "Files written (into the working directory unless named):\n"
    "  frame-NNNNN.ppm      every presented frame, with --capture\n"
    "  FILE                 the video of --record FILE or --render FILE\n"
    "  quon-NNNNN.png       a screenshot of the window, key s\n"
    "\n"
    "Exit status:\n"
    "  0    after Escape or after the window was closed, or a finished render; with\n"
    "       --root or --window-id also after SIGTERM, SIGINT or SIGHUP (no fade)\n"
    "       and when the window given is destroyed\n"
    "  1    the X display or the Wayland compositor cannot be opened or is lost,\n"
    "       the X visual is refused (not TrueColor of 16 or 32 bits), the\n"
    "       compositor lacks xdg-shell, another client destroyed the window, or\n"
    "       the file of --render could not be written whole (a full disk)\n"
    "  2    a bad command line, or a FILE refused before anything starts (it\n"
    "       exists without --overwrite, it is a URL, a folder, a FIFO or a device)\n"
    "  129  SIGHUP during --record or --render\n"
    "  130  SIGINT (Ctrl-C) during --record or --render\n"
    "  143  SIGTERM during --record or --render\n"
    "  After any of these signals the file is finished as Escape finishes it;\n"
    "  signals close together are one request, and a later, separate one (or a\n"
    "  third) ends the program at once, saying where the unfinished file is.\n"
    "\n"
    "Environment:\n"
    "  DISPLAY          the X display to open\n"
    "  WAYLAND_DISPLAY  the Wayland compositor to show the window on, when set\n"
    "  QUON_DISPLAY_SERVER\n"
    "                   wayland or x11: that one only, as --display-server\n"
    "  XSCREENSAVER_WINDOW\n"
    "                   with --root, the window to draw into\n"
    "  HOME             where ALSA finds the user's configuration (~/.asoundrc)\n"
    "  QUON_KEEP_SECONDS\n"
    "                   the seconds key c saves (30; 0 keeps none, and no memory)\n";

// Words of `text` in lines of at most 79 columns, the first one already
// begun at column `indent` and the others indented as far.
void print_wrapped(FILE* out, const char* text, int indent)
{
    // `column` counts from the indent, not from the edge of the screen. With indent 23 there is
    // room for 56: at column 50 a word of 5 still fits after its space (50 + 1 + 5), and one of 6
    // starts a new line.
    const int room = 79 - indent;
    int column = 0;
    for (const char* word = text; *word;) {
        const int length = static_cast<int>(std::strcspn(word, " "));
        // The test for column > 0 keeps a word longer than the room from breaking an empty line:
        // it is printed whole and runs past the edge.
        if (column > 0 && column + 1 + length > room) {
            std::fprintf(out, "\n%*s", indent, "");
            column = 0;
        } else if (column > 0) {
            std::fputc(' ', out);
            column++;
        }
        std::fwrite(word, 1, static_cast<size_t>(length), out);
        column += length;
        word += length;
        while (*word == ' ') word++;
    }
    std::fputc('\n', out);
}

// The window a screen saver gives: the daemon names it in the environment
// for --root. The window is not ours to size, fill or record.
bool take_given_window(DemoOptions* o)
{
    if (!options_in_given_window(*o)) return true;
    // Must come before the environment is read: past this line --root implies that window_id is
    // still 0, so XSCREENSAVER_WINDOW cannot replace an id from the command line.
    if (o->root && o->window_id) return options_refuse("--root and --window-id exclude each other");
    // The first conflict in this order is the one reported, whatever the order on the command
    // line.
    for (const auto& [given, name] : {std::pair{o->record != nullptr, "--record"}, {o->render != nullptr, "--render"},
                                      {o->fullscreen, "--fullscreen"}, {o->zoom_given, "--zoom"}})
        if (given) return options_refuse("%s goes with the demo's own window, not --root or --window-id", name);
    const char* named = o->root ? std::getenv("XSCREENSAVER_WINDOW") : nullptr;
    // An unset or empty variable is no error: window_id stays 0, which with --root means the root
    // window. Text that is no id is refused rather than treated as unset.
    if (named && *named && !read_window_id(named, &o->window_id))
        return options_refuse("XSCREENSAVER_WINDOW holds '%s', not a window id (decimal or 0x hexadecimal)", named);
    return true;
}

}  // namespace

DemoOptions options_defaults()
{
    // The readers of --fps, --frames, --passes and --window-id refuse 0, so a zero in those fields
    // cannot have come from the command line.
    DemoOptions o = {};
    o.zoom = 1;
    o.sound = SoundWay::automatic;
    o.alsa_device = "default";
    return o;
}

namespace {

// A file's name the system cannot hold is refused before anything starts,
// not after a whole render.
bool file_name_fits(const char* path)
{
    if (!path) return true;
    // PATH_MAX counts the terminating zero, so the longest path let through has PATH_MAX - 1
    // bytes, the number the message gives.
    if (std::strlen(path) >= PATH_MAX)
        return options_refuse("'%s': a path longer than %d bytes", path, PATH_MAX - 1);
    // Walks the names between slashes: "out//a.mp4" is checked as "out" (3) and "a.mp4" (5), the
    // run of slashes being skipped at once. A leading slash gives a first name of length 0, which
    // passes.
    for (const char* part = path; *part;) {
        const size_t length = std::strcspn(part, "/");
        if (length > NAME_MAX) return options_refuse("'%s': a name in it is longer than %d bytes", path, NAME_MAX);
        part += length;
        part += std::strspn(part, "/");
    }
    return true;
}

}  // namespace

// Stops at the first refusal and returns false, with the options before it already stored. --help
// and --version only set a flag here, so a bad option after them is still refused.
bool options_parse(int argc, char** argv, DemoOptions* options)
{
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // Single-dash options, plain words and a bare "--" are all refused; there are no
        // positional arguments.
        if (std::strncmp(arg, "--", 2) != 0 || arg[2] == '\0') return refuse("unknown option", arg);
        const char* name = arg + 2;
        const char* equals = std::strchr(name, '=');
        // For "--zoom=3" the name is the 4 bytes before the "=". Length and bytes must both match,
        // so "--zoo" is not taken as short for --zoom.
        const size_t name_length = equals ? static_cast<size_t>(equals - name) : std::strlen(name);
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& e : OPTION_TABLE)
            if (std::strlen(e.name) == name_length && std::strncmp(e.name, name, name_length) == 0) entry = &e;
        if (!entry) return refuse("unknown option", arg);
        const char* value = nullptr;
        // The next argument is taken as the value even when it starts with a dash, which is what
        // lets "--gain -6" work. "--zoom=" passes an empty string on, and the reader refuses it.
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
        if (!entry->read(options, value))
            return options_refuse("bad value '%s' for option '--%s'", value ? value : "", entry->name);
    }
    // These checks wait until the whole line is read, so the order of the options does not matter.
    // && stops at the first failure, so only one message is printed.
    return file_name_fits(options->record) && file_name_fits(options->render) && take_given_window(options);
}

bool options_refuse(const char* format, ...)
{
    std::fputs("quondemo: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputs("\nTry 'quondemo --help'.\n", stderr);
    return false;
}

void options_print_help(FILE* out)
{
    std::fprintf(out, "Usage: quondemo [OPTION]...\n%s\nOptions (a value as --zoom 3 or --zoom=3):\n", HELP_ABOUT);
    for (const OptionEntry& e : OPTION_TABLE) {
        char left[40];
        std::snprintf(left, sizeof left, "--%s%s%s", e.name, e.value ? " " : "", e.value ? e.value : "");
        // Two spaces, a field of 20 and one space make the 23 columns handed to print_wrapped.
        // "--display-server WAY" fills the field exactly; a longer option needs both numbers
        // raised, or its text no longer lines up.
        std::fprintf(out, "  %-20s ", left);
        print_wrapped(out, e.does, 23);
    }
    std::fprintf(out, "\nKeys (in the window; letters are lower case only):\n");
    // printf takes the width for * as an int, hence the cast.
    const int width = static_cast<int>(keys_name_width());
    for (size_t i = 0; i < KEY_COMMAND_COUNT; i++)
        std::fprintf(out, "  %-*s  %s\n", width, KEY_COMMANDS[i].name, KEY_COMMANDS[i].does);
    std::fputs(HELP_REST, out);
}

void options_print_version(FILE* out) { std::fprintf(out, "quondemo %s\n", QUONDEMO_VERSION); }

// OPTIONS: the command line, GNU style (--zoom 3 and --zoom=3).
//
// One table of options: the parser and the option list of --help are both
// made from it, and so are the manual page's option section. Without any
// option the demo runs its default run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The display server of --display-server (platform/xdpy.h), declared here
// alone: that header's Display would meet Xlib's where both are included.
enum class XdpyServer : int32_t;

// Which way the music goes (--sound): the first device of /dev/dsp and ALSA
// that plays, one of them only, or none (silence, clocked like a device).
// `held` is the program's own, never on the command line: no block is
// taken at all, so the queue and the play position stand (headless tests
// and benchmarks, whose frames must not depend on the machine's devices).
enum class SoundWay { automatic, oss, alsa, none, held };

struct DemoOptions {
    int32_t zoom;              // 1 .. XDPY_MAX_ZOOM: each frame pixel as a zoom x zoom block
    bool fullscreen;           // start in fullscreen
    XdpyServer display_server; // --display-server: X11 or Wayland forced; automatic when not given
    SoundWay sound;            // which way the music goes
    const char* alsa_device;   // the ALSA PCM device, "default"
    const char* record;        // --record FILE: the live demo into a video file
    const char* render;        // --render FILE: headless, as fast as it goes
    int64_t frames;            // --frames N for --render; 0 when not given
    int32_t passes;            // --passes N for --render; 0 when not given
    bool overwrite;            // --overwrite: the recording may replace an existing file
    int32_t fps;               // --fps N: the rate of a lossy recording; 0 when not given
    int32_t gain;              // --gain DB: the music's level, -30 .. 30 dB (0)
    bool zoom_given, sound_given, alsa_device_given;   // said on the command line
    bool capture;              // every presented frame to frame-%05d.ppm
    const char* scenes;        // --scene NAME[,NAME...]: only these, in this order
    // A screen saver's window to draw into instead of our own: --root (the
    // window of XSCREENSAVER_WINDOW, else the root window) or --window-id N.
    bool root;
    unsigned long window_id;   // 0 with --root: the root window
    bool list_scenes;          // --list-scenes
    bool help;
    bool version;
};

// One option: the parser, --help and the tests all read this table.
struct OptionEntry {
    const char* name;      // without the leading "--"
    const char* value;     // the value's name in --help; null for a switch
    const char* does;      // one line for --help
    bool (*read)(DemoOptions*, const char* value);   // false refuses the value
};

extern const OptionEntry OPTION_TABLE[];
extern const size_t OPTION_COUNT;

// Whether the demo draws into a window it is given (a screen saver's).
inline bool options_in_given_window(const DemoOptions& o) { return o.root || o.window_id; }

// The options a run without arguments has.
DemoOptions options_defaults();

// Fills `options` from argv. A bad option or value prints one line naming
// it and "Try 'quondemo --help'." on standard error and returns false.
// --root reads XSCREENSAVER_WINDOW here.
bool options_parse(int argc, char** argv, DemoOptions* options);

// A refused command line: "quondemo: " and the formatted line, then
// "Try 'quondemo --help'.", on standard error. Returns false.
[[gnu::format(printf, 1, 2)]] bool options_refuse(const char* format, ...);

// --help: what the program is, its options, keys, sound, files, exit
// statuses and environment.
void options_print_help(FILE* out);
// --version: the name and the version.
void options_print_version(FILE* out);

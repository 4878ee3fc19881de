/*
 * The option parser and the two help printers' output are checked from outside: command lines go
 * in as a program would receive them, and the verdict, the filled options and the text on standard
 * error are compared with what is expected. The good and the bad command lines are tables of rows,
 * each run through the same helper, so a new option or limit is covered by adding a row. The help
 * text is printed into memory and searched for entries taken from the program's own option and key
 * tables, so an entry added there without appearing in the help fails here.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/keys.h"
#include "support/text.h"

namespace {

struct Parsed {
    bool ok;
    DemoOptions options;
    std::string errors;   // what the parser said on standard error
};

// Runs one command line through options_parse, with the program name put in front so that callers
// list the arguments alone. For {"--zoom", "3"} the parser gets argc 3 and an argv of three words
// and a closing null. The result may outlive the call because its text fields point into storage
// that is never released.
Parsed parse(std::vector<std::string> args)
{
    // The parsed options point into argv, as into a real one: it stays.
    static std::deque<std::string> kept;
    args.insert(args.begin(), "quondemo");
    std::vector<char*> argv;
    // A deque leaves its elements where they are when it grows at the end, so pointers from
    // earlier calls stay good. A vector of strings would move them, and short strings keep their
    // characters inside the object itself.
    for (const std::string& a : args) argv.push_back(kept.emplace_back(a).data());
    // The null closes argv as in main, and is not part of the count passed, which comes from args.
    argv.push_back(nullptr);
    // Starting from the defaults means that a field no argument touches can be told from one that
    // was set.
    Parsed parsed{false, options_defaults(), ""};
    // The capture takes in everything written to standard error until it is fetched, so only the
    // parse stands between the two calls.
    testing::internal::CaptureStderr();
    parsed.ok = options_parse(static_cast<int>(args.size()), argv.data(), &parsed.options);
    parsed.errors = testing::internal::GetCapturedStderr();
    return parsed;
}

// Collects what a printer writes to a FILE* as a string, without a file on disk.
std::string printed(void (*print)(FILE*))
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    print(out);
    // The stream must be closed before text and size are read: they are brought up to date only by
    // a flush or a close.
    std::fclose(out);
    std::string result(text, size);
    // The buffer was allocated by open_memstream and belongs to the caller, so it is freed once
    // the copy in result is made.
    std::free(text);
    return result;
}

}  // namespace

TEST(Options, NoArgumentsKeepTheDefaults)
{
    const Parsed p = parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.zoom, 1);
    EXPECT_FALSE(p.options.fullscreen);
    EXPECT_EQ(p.options.sound, SoundWay::automatic);
    EXPECT_STREQ(p.options.alsa_device, "default");
    EXPECT_EQ(p.options.record, nullptr);
    EXPECT_EQ(p.options.render, nullptr);
    EXPECT_EQ(p.options.frames, 0);
    EXPECT_EQ(p.options.passes, 0);
    EXPECT_FALSE(p.options.capture || p.options.help || p.options.version || p.options.list_scenes);
    EXPECT_EQ(p.options.scenes, nullptr);
    // A successful parse is also a silent one.
    EXPECT_EQ(p.errors, "");
}

TEST(Options, ValuesComeAsTheNextWordOrAfterEquals)
{
    struct Case {
        std::vector<std::string> args;
        // The lambdas capture nothing, so they convert to plain function pointers and each row can
        // hold its own check.
        bool (*holds)(const DemoOptions&);
    } cases[] = {
        {{"--zoom", "3"}, [](const DemoOptions& o) { return o.zoom == 3; }},
        {{"--zoom=8"}, [](const DemoOptions& o) { return o.zoom == 8; }},
        {{"--zoom=1"}, [](const DemoOptions& o) { return o.zoom == 1 && o.zoom_given; }},
        {{"--fullscreen"}, [](const DemoOptions& o) { return o.fullscreen; }},
        {{"--sound", "none"}, [](const DemoOptions& o) { return o.sound == SoundWay::none && o.sound_given; }},
        {{"--overwrite"}, [](const DemoOptions& o) { return o.overwrite; }},
        {{"--fps", "25"}, [](const DemoOptions& o) { return o.fps == 25; }},
        {{"--fps=120"}, [](const DemoOptions& o) { return o.fps == 120; }},
        {{"--gain", "-6"}, [](const DemoOptions& o) { return o.gain == -6; }},
        {{"--gain=+30"}, [](const DemoOptions& o) { return o.gain == 30; }},
        {{"--gain", "-30"}, [](const DemoOptions& o) { return o.gain == -30; }},
        {{"--gain", "0"}, [](const DemoOptions& o) { return o.gain == 0; }},
        // Nothing said, nothing given.
        {{"--capture"}, [](const DemoOptions& o) { return !o.zoom_given && !o.sound_given && !o.alsa_device_given; }},
        {{"--sound=alsa", "--alsa-device=hw:0,0"},
         [](const DemoOptions& o) {
             // The option fields are char pointers, so the text has to be compared; == would
             // compare addresses.
             return o.sound == SoundWay::alsa && std::strcmp(o.alsa_device, "hw:0,0") == 0;
         }},
        {{"--sound", "oss"}, [](const DemoOptions& o) { return o.sound == SoundWay::oss; }},
        {{"--record", "run.mkv"}, [](const DemoOptions& o) { return std::strcmp(o.record, "run.mkv") == 0; }},
        {{"--render=out.mp4", "--frames", "250"},
         [](const DemoOptions& o) { return std::strcmp(o.render, "out.mp4") == 0 && o.frames == 250; }},
        {{"--passes=2"}, [](const DemoOptions& o) { return o.passes == 2; }},
        {{"--capture"}, [](const DemoOptions& o) { return o.capture; }},
        // The names are read when the schedule takes them (schedule_test.cpp).
        {{"--scene", "balls,sort"}, [](const DemoOptions& o) { return std::strcmp(o.scenes, "balls,sort") == 0; }},
        {{"--scene=clouds"}, [](const DemoOptions& o) { return std::strcmp(o.scenes, "clouds") == 0; }},
        {{"--list-scenes"}, [](const DemoOptions& o) { return o.list_scenes; }},
        {{"--help"}, [](const DemoOptions& o) { return o.help; }},
        {{"--version"}, [](const DemoOptions& o) { return o.version; }},
        // A value that looks like an option is still the value.
        {{"--record", "--zoom"}, [](const DemoOptions& o) { return std::strcmp(o.record, "--zoom") == 0; }},
        // The last one given wins.
        {{"--zoom", "2", "--zoom=5"}, [](const DemoOptions& o) { return o.zoom == 5; }},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        // The words are joined again so that a failure shows the command line it came from.
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_TRUE(p.ok) << line;
        EXPECT_TRUE(c.holds(p.options)) << line;
        EXPECT_EQ(p.errors, "") << line;
    }
}

// Together with the accepted rows above, the refused values fix both ends of each range: zoom
// takes 1 and 8 but not 0 or 9, fps takes 120 but not 121, and gain takes -30 and +30 but not -31
// or 31. A leading plus is good for gain and bad for zoom. 99999999999 is beyond 32 bits and must
// be refused, not wrapped into some smaller count.
TEST(Options, BadLinesAreNamedInOneLineAndPointToHelp)
{
    struct Case {
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"--zoom", "0"}, "quondemo: bad value '0' for option '--zoom'"},
        {{"--zoom=9"}, "quondemo: bad value '9' for option '--zoom'"},
        {{"--zoom", "3x"}, "quondemo: bad value '3x' for option '--zoom'"},
        {{"--zoom="}, "quondemo: bad value '' for option '--zoom'"},
        {{"--zoom", " 3"}, "quondemo: bad value ' 3' for option '--zoom'"},
        {{"--zoom", "+3"}, "quondemo: bad value '+3' for option '--zoom'"},
        {{"--frames", "1e3"}, "quondemo: bad value '1e3' for option '--frames'"},
        {{"--passes", "-0"}, "quondemo: bad value '-0' for option '--passes'"},
        {{"--fps", "0"}, "quondemo: bad value '0' for option '--fps'"},
        {{"--fps", "121"}, "quondemo: bad value '121' for option '--fps'"},
        {{"--gain", "31"}, "quondemo: bad value '31' for option '--gain'"},
        {{"--gain", "-31"}, "quondemo: bad value '-31' for option '--gain'"},
        {{"--gain", "-"}, "quondemo: bad value '-' for option '--gain'"},
        {{"--gain", "6 "}, "quondemo: bad value '6 ' for option '--gain'"},
        {{"--gain", "1.5"}, "quondemo: bad value '1.5' for option '--gain'"},
        {{"--overwrite=yes"}, "quondemo: option takes no value '--overwrite=yes'"},
        {{"--frames", "x"}, "quondemo: bad value 'x' for option '--frames'"},
        {{"--frames=-1"}, "quondemo: bad value '-1' for option '--frames'"},
        {{"--passes", "99999999999"}, "quondemo: bad value '99999999999' for option '--passes'"},
        {{"--sound", "loud"}, "quondemo: bad value 'loud' for option '--sound'"},
        {{"--record="}, "quondemo: bad value '' for option '--record'"},
        {{"--scene="}, "quondemo: bad value '' for option '--scene'"},
        {{"--scene"}, "quondemo: missing value for option '--scene'"},
        {{"--list-scenes=all"}, "quondemo: option takes no value '--list-scenes=all'"},
        {{"--zoom"}, "quondemo: missing value for option '--zoom'"},
        {{"--bogus"}, "quondemo: unknown option '--bogus'"},
        {{"--zoo", "2"}, "quondemo: unknown option '--zoo'"},
        {{"-h"}, "quondemo: unknown option '-h'"},
        {{"file.mkv"}, "quondemo: unknown option 'file.mkv'"},
        {{"--"}, "quondemo: unknown option '--'"},
        {{"--capture=yes"}, "quondemo: option takes no value '--capture=yes'"},
        // The first fault ends the parse.
        {{"--zoom", "2", "--what", "--zoom", "0"}, "quondemo: unknown option '--what'"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.first_line;
        // The whole of standard error is compared, not a part of it, so a second complaint fails
        // the row. In the last row the bad zoom after '--what' must therefore go unmentioned.
        EXPECT_EQ(p.errors, std::string(c.first_line) + "\nTry 'quondemo --help'.\n");
    }
}

TEST(Options, HelpNamesEveryOptionEveryKeyAndHowTheProgramMeetsTheWorld)
{
    const std::string help = printed(options_print_help);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(help.rfind("Usage: quondemo [OPTION]...\n", 0), 0u) << help;
    for (size_t i = 0; i < OPTION_COUNT; i++) {
        const OptionEntry& e = OPTION_TABLE[i];
        // An option without a value has a null here and is listed by its name alone.
        const std::string left = std::string("--") + e.name + (e.value ? std::string(" ") + e.value : "");
        // The space after the name keeps a longer option with the same beginning from passing for
        // this one.
        EXPECT_NE(help.find("  " + left + " "), std::string::npos) << left;
        // Both texts go through flowed(), so they are compared in the same form.
        EXPECT_NE(flowed(help).find(flowed(std::string(e.does))), std::string::npos) << e.does;
    }
    // The * in the format below takes its width as an int.
    const int width = static_cast<int>(keys_name_width());
    for (size_t i = 0; i < KEY_COMMAND_COUNT; i++) {
        char line[96];
        // The newlines at both ends make the match a whole line, with the padding between name and
        // description included. The buffer has room for 95 characters, more than the 79 a help
        // line may have.
        std::snprintf(line, sizeof line, "\n  %-*s  %s\n", width, KEY_COMMANDS[i].name, KEY_COMMANDS[i].does);
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
    for (const char* part : {"/dev/dsp", "ALSA", "--alsa-device", "frame-NNNNN.ppm", "--record FILE",
                             "quon-NNNNN.png", "Exit status:", "  0    after Escape", "  1    the X display",
                             "  2    a bad command line", "  130  SIGINT", "  143  SIGTERM", "  129  SIGHUP",
                             "DISPLAY", "HOME"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    // Walks the help line by line: at is the start of a line and next its newline, so next - at is
    // the length without the newline.
    for (size_t at = 0, next; at < help.size(); at = next + 1) {
        next = help.find('\n', at);
        // This has to stop the test, not just report. With no newline found, next + 1 would wrap
        // round to 0 and the loop would start over without end.
        ASSERT_NE(next, std::string::npos) << "the help ends in a newline";
        EXPECT_LE(next - at, 79u) << help.substr(at, next - at);
    }
}

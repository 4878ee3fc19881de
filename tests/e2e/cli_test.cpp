// The command line and hostile starts as a user meets them: the built
// quondemo with its options, and started with its standard streams closed or
// on a pipe nobody reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

// Xlib's macros (None, Bool ...) must come after the test framework.
#include "e2e/harness.h"
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

// No X server answers here: a run that got as far as the display would end
// with status 1.
const std::string NO_DISPLAY = ":";

struct LineCase {
    std::vector<std::string> args;
    int status;
    std::string out_begins;   // standard output starts with this
    std::string err;          // standard error, exactly
};

std::string quoted(const std::vector<std::string>& args)
{
    std::string line = "quondemo";
    for (const std::string& a : args) line += " " + a;
    return line;
}

}  // namespace

TEST(CommandLine, HelpVersionAndBadLinesGiveTheirStatusesOnTheirStreams)
{
    const std::string try_help = "Try 'quondemo --help'.\n";
    const LineCase cases[] = {
        {{"--help"}, 0, "Usage: quondemo [OPTION]...\n", ""},
        {{"--zoom=2", "--help"}, 0, "Usage: quondemo [OPTION]...\n", ""},
        {{"--version"}, 0, std::string("quondemo ") + QUONDEMO_VERSION + "\n", ""},
        {{"--zoom", "0"}, 2, "", "quondemo: bad value '0' for option '--zoom'\n" + try_help},
        {{"--zoom=0"}, 2, "", "quondemo: bad value '0' for option '--zoom'\n" + try_help},
        {{"--frames", "x"}, 2, "", "quondemo: bad value 'x' for option '--frames'\n" + try_help},
        {{"--frobnicate"}, 2, "", "quondemo: unknown option '--frobnicate'\n" + try_help},
        {{"--record"}, 2, "", "quondemo: missing value for option '--record'\n" + try_help},
        // Without a bad option the same run gets as far as the display.
        {{"--zoom", "3"}, 1, "", ""},
    };
    for (const LineCase& c : cases) {
        e2e::Demo demo(NO_DISPLAY, c.args);
        const e2e::ExitResult result = demo.wait_exit(30s);
        ASSERT_TRUE(result.exited) << quoted(c.args);
        EXPECT_EQ(result.status, c.status) << quoted(c.args) << "\n" << demo.stderr_text();
        const std::string out = demo.stdout_text();
        if (c.status == 1) {
            EXPECT_NE(demo.stderr_text().find("cannot open the X display"), std::string::npos);
            continue;
        }
        EXPECT_EQ(out.substr(0, c.out_begins.size()), c.out_begins) << quoted(c.args);
        if (c.out_begins.empty()) {
            EXPECT_EQ(out, "") << quoted(c.args);
        }
        EXPECT_EQ(demo.stderr_text(), c.err) << quoted(c.args);
    }
}

// Started with standard streams closed or with standard output on a pipe
// whose reader is gone: the demo runs, obeys Escape and ends with status 0.
TEST(HostileStart, ClosedStreamsAndALostReaderDoNotStopTheDemo)
{
    struct Case {
        const char* name;
        std::function<void()> in_child;
    };
    int lost[2] = {-1, -1};
    ASSERT_EQ(pipe(lost), 0);
    close(lost[0]);   // nobody will ever read the pipe
    const int writer = lost[1];
    const Case cases[] = {
        {"standard output closed", [] { close(1); }},
        {"all three closed", [] { close(0), close(1), close(2); }},
        {"standard output on a pipe without reader", [writer] { dup2(writer, 1), close(writer); }},
    };
    for (const Case& c : cases) {
        e2e::Xvfb server;
        ASSERT_TRUE(server.ok());
        e2e::Demo demo(server.name(), {}, {}, "", c.in_child);
        const Window window = e2e::find_window(server.connection(), "QUONVIEW", 20s);
        ASSERT_NE(window, 0u) << c.name << ": no window; " << demo.stderr_text();
        ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s)) << c.name;
        // Past the start-up lines and into the frames.
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(demo.running()) << c.name << ": ended early; " << demo.stderr_text();
        e2e::press_key(server.connection(), window, XK_Escape);
        const e2e::ExitResult result = demo.wait_exit(20s);
        EXPECT_TRUE(result.exited) << c.name << ": Escape was not obeyed";
        EXPECT_EQ(result.status, 0) << c.name;
    }
    close(writer);
}

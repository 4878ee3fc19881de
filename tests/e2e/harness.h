// End-to-end harness: a private Xvfb per test, the built quondemo running
// against it, and Xlib/XTest to watch the window and press keys as a user
// would. Everything started here is stopped by the destructors, also when
// a test fails half-way.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A private X server on a display number of its own (Xvfb -displayfd),
// its screen given as Xvfb takes it: WIDTHxHEIGHTxDEPTH; `extra` arguments
// go after Xvfb's own, and a `launcher` command (unshare --ipc, say) runs it.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "640x480x24", const std::vector<std::string>& extra = {},
                  const std::vector<std::string>& launcher = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return connection_ != nullptr; }
    const std::string& name() const { return name_; }   // ":N"
    ::Display* connection() const { return connection_; }
    // Kills the server at once, for tests of a server that goes away.
    void kill_server();

private:
    pid_t pid_ = -1;
    std::string name_;
    ::Display* connection_ = nullptr;
};

struct ExitResult {
    bool exited = false;   // false: still running at the deadline
    int status = -1;       // exit status when exited normally, 128 + signal otherwise
};

// The built quondemo, with DISPLAY set and its output kept in files.
class Demo {
public:
    // env entries are "NAME=value" added to (or replacing in) the environment.
    // in_child runs in the new process just before the program starts, with
    // its standard streams already set (a test may close or replace them).
    Demo(const std::string& display, std::vector<std::string> args = {},
         std::vector<std::string> env = {}, const std::string& workdir = "",
         const std::function<void()>& in_child = {});
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    pid_t pid() const { return pid_; }
    ExitResult wait_exit(std::chrono::milliseconds timeout);
    bool running();
    std::string stdout_text() const;
    std::string stderr_text() const;
    const std::string& workdir() const { return workdir_; }

private:
    pid_t pid_ = -1;
    std::string workdir_;
    bool own_workdir_ = false;
    std::optional<ExitResult> result_;
};

// The top-level window whose name is `name`, waiting up to `timeout`.
Window find_window(::Display* connection, const char* name, std::chrono::milliseconds timeout);

// Waits until the window is viewable.
bool wait_viewable(::Display* connection, Window window, std::chrono::milliseconds timeout);

// Presses and releases the key of `keysym` through XTest, with the pointer
// over the window and the focus on it.
void press_key(::Display* connection, Window window, KeySym keysym);
// Moves the pointer to (x, y) of the window's inside, wherever the window is.
void move_pointer_in(::Display* connection, Window window, int x, int y);

// The window's pixels as 0x00RRGGBB words, row-major.
std::vector<uint32_t> window_pixels(::Display* connection, Window window, int width, int height);

std::string make_temp_dir();
std::string read_file(const std::string& path);

// "ASAN_OPTIONS=" with `extra` after whatever the test run itself was given.
std::string asan_options(const std::string& extra);

// The sound device for the demo: Debian's alsa-oss wrapper preloaded over an
// ALSA configuration (written into dir) whose default device is a file
// plugin writing the raw stream to `file` over `slave` (a null device unless
// another is named). The environment entries the Demo needs for it.
constexpr const char* AOSS = "/usr/lib/x86_64-linux-gnu/libaoss.so";
std::vector<std::string> aoss_environment(const std::string& dir, const std::string& file,
                                          const std::string& slave = "quon_null");

}  // namespace e2e

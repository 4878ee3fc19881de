/*
 * Starts the X server and the demo as child processes, watches and drives them over Xlib, and
 * stops them again. Both constructors fork and exec, and the waits poll against a deadline, so a
 * child that hangs makes a test fail instead of blocking it. The server has to be up first,
 * because its name becomes the demo's DISPLAY. A test then finds the window, waits until it is
 * viewable and only then sends keys or reads pixels. The demo's output goes to files in its
 * working directory, readable while it runs and after it ends.
 */
#include "e2e/harness.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Reads one line from fd within the timeout; empty on failure.
std::string read_line(int fd, std::chrono::milliseconds timeout)
{
    std::string line;
    const auto deadline = Clock::now() + timeout;
    // Without O_NONBLOCK a read on a silent pipe would block past the deadline; with it, read
    // returns -1 and the loop sleeps and checks the clock again.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    while (Clock::now() < deadline) {
        char ch;
        ssize_t got = read(fd, &ch, 1);
        if (got == 1) {
            if (ch == '\n') return line;
            line += ch;
        } else if (got == 0) {
            // End of file: the last write end is closed, as when the child could not exec and left
            // with 127. There is no point in waiting out the timeout.
            break;
        } else {
            sleep_ms(5);
        }
    }
    return line;
}

// Waits for pid within the timeout; the status as ExitResult.
std::optional<ExitResult> wait_pid(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            ExitResult result;
            result.exited = true;
            // A child killed by SIGKILL (9) gives 137, as a shell would report it.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return result;
        }
        // waitpid itself failed, for instance because the child was reaped before; it counts as
        // exited with status -1, so callers don't wait for it any longer.
        if (got < 0) return ExitResult{true, -1};
        // Checked after waitpid, so that a timeout of 0 still looks once; Demo::running() relies
        // on this.
        if (Clock::now() >= deadline) return std::nullopt;
        sleep_ms(10);
    }
}

void stop(pid_t pid)
{
    // kill() gives 0 and negative numbers a wider meaning (-1 is every process it may signal), so
    // a pid that was never set must not reach it.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // The wait also reaps the child, so no zombie is left behind. SIGKILL follows only when two
    // seconds of SIGTERM were not enough.
    if (!wait_pid(pid, std::chrono::milliseconds(2000))) {
        kill(pid, SIGKILL);
        wait_pid(pid, std::chrono::milliseconds(5000));
    }
}

}  // namespace

std::string make_temp_dir()
{
    // An array, not a pointer to a literal: mkdtemp writes the chosen name over the X's.
    char pattern[] = "/tmp/quon-e2e-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Xvfb::Xvfb(const std::string& screen, const std::vector<std::string>& extra, const std::vector<std::string>& launcher)
{
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // The pipe's write end stays open across exec under the same number, so the number can be
        // passed as an argument.
        const std::string fd = std::to_string(fds[1]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The launcher's words come first, so argv[0] is the launcher if there is one and Xvfb
        // otherwise.
        std::vector<std::string> words = launcher;
        for (const char* word : {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                                 "-noreset"})
            words.push_back(word);
        words.insert(words.end(), extra.begin(), extra.end());
        // The pointers lead into the strings of `words`, so they are taken only once that vector
        // has stopped growing.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // _exit, not exit: the child must not run the exit handlers or flush the stdio buffers it
        // copied from the test process.
        _exit(127);
    }
    // The parent's copy has to go before the read, or the pipe would never report end of file when
    // the child dies.
    close(fds[1]);
    const std::string number = read_line(fds[0], std::chrono::milliseconds(20000));
    close(fds[0]);
    // connection_ stays null and ok() is false; pid_ is kept, so the destructor still stops the
    // child.
    if (number.empty()) return;
    name_ = ":" + number;
    for (int tries = 0; tries < 200 && !connection_; tries++) {
        connection_ = XOpenDisplay(name_.c_str());
        if (!connection_) sleep_ms(25);
    }
}

Xvfb::~Xvfb()
{
    if (connection_) XCloseDisplay(connection_);
    stop(pid_);
}

void Xvfb::kill_server()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        wait_pid(pid_, std::chrono::milliseconds(5000));
        // The pid is reaped and may be given to another process, so the destructor must not signal
        // it.
        pid_ = -1;
    }
}

Demo::Demo(const std::string& display, std::vector<std::string> args, std::vector<std::string> env,
           const std::string& workdir, const std::function<void()>& in_child)
    : workdir_(workdir)
{
    if (workdir_.empty()) {
        workdir_ = make_temp_dir();
        own_workdir_ = true;
    }
    env.push_back("DISPLAY=" + display);
    // On a Wayland desktop the demo would choose the compositor: a test that
    // means Wayland names one.
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("WAYLAND_DISPLAY=", 0) == 0; }))
        env.push_back("WAYLAND_DISPLAY=");
    std::vector<std::string> environment;
    // Names are compared up to and including the "=", so DISPLAY=:99 replaces an inherited
    // DISPLAY=:0 but leaves WAYLAND_DISPLAY=wayland-0 alone.
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& mine : env)
            if (entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1)) replaced = true;
        if (!replaced) environment.push_back(entry);
    }
    for (const std::string& mine : env) environment.push_back(mine);

    pid_ = fork();
    if (pid_ == 0) {
        // The chdir comes first because the output files are opened by relative name, where
        // stdout_text() and stderr_text() look for them. Status 126 means this step failed, 127
        // that the exec did.
        if (chdir(workdir_.c_str()) != 0) _exit(126);
        int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (in_child) in_child();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QUONDEMO_PATH));
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(QUONDEMO_PATH, argv.data(), envp.data());
        _exit(127);
    }
}

Demo::~Demo()
{
    // With a result stored the child is already reaped and its pid may belong to another process.
    if (!result_) stop(pid_);
    if (own_workdir_) {
        std::error_code ignored;
        std::filesystem::remove_all(workdir_, ignored);
    }
}

ExitResult Demo::wait_exit(std::chrono::milliseconds timeout)
{
    // A child can be reaped only once, so its result is kept for later calls. After a timeout
    // nothing is stored and the caller may wait again.
    if (result_) return *result_;
    result_ = wait_pid(pid_, timeout);
    return result_ ? *result_ : ExitResult{};
}

bool Demo::running()
{
    if (result_) return false;
    result_ = wait_pid(pid_, std::chrono::milliseconds(0));
    return !result_;
}

std::string Demo::stdout_text() const { return read_file(workdir_ + "/stdout.txt"); }
std::string Demo::stderr_text() const { return read_file(workdir_ + "/stderr.txt"); }

Window find_window(::Display* connection, const char* name, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned count = 0;
        // Looks only at direct children of the root, so a window reparented into a frame is not
        // found here.
        if (XQueryTree(connection, DefaultRootWindow(connection), &root_return, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; i++) {
                char* window_name = nullptr;
                if (XFetchName(connection, children[i], &window_name) && window_name) {
                    bool match = std::strcmp(window_name, name) == 0;
                    XFree(window_name);
                    if (match) {
                        Window found = children[i];
                        XFree(children);
                        return found;
                    }
                }
            }
            if (children) XFree(children);
        }
        sleep_ms(20);
    }
    return 0;
}

bool wait_viewable(::Display* connection, Window window, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        XWindowAttributes attributes;
        // IsViewable also requires every ancestor to be mapped; a mapped window inside an unmapped
        // parent does not count.
        if (XGetWindowAttributes(connection, window, &attributes) && attributes.map_state == IsViewable)
            return true;
        sleep_ms(20);
    }
    return false;
}

void move_pointer_in(::Display* connection, Window window, int x, int y)
{
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(connection, window, DefaultRootWindow(connection), x, y, &root_x, &root_y, &child);
    // Screen -1 means the one the pointer is on. The request may stay in Xlib's buffer until the
    // caller flushes or syncs, as press_key does.
    XTestFakeMotionEvent(connection, -1, root_x, root_y, CurrentTime);
}

void press_key(::Display* connection, Window window, KeySym keysym)
{
    move_pointer_in(connection, window, 100, 100);
    XSetInputFocus(connection, window, RevertToPointerRoot, CurrentTime);
    // Only the key itself is pressed, without modifiers: XK_A types what the A key gives without
    // Shift.
    const KeyCode code = XKeysymToKeycode(connection, keysym);
    XTestFakeKeyEvent(connection, code, True, CurrentTime);
    XTestFakeKeyEvent(connection, code, False, CurrentTime);
    // Returns once the server has handled the requests, which does not mean that the demo has read
    // the key yet.
    XSync(connection, False);
}

std::vector<uint32_t> window_pixels(::Display* connection, Window window, int width, int height)
{
    std::vector<uint32_t> pixels;
    // The rectangle must lie inside the window and the window must be viewable, otherwise the
    // server answers with a BadMatch error.
    XImage* image = XGetImage(connection, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

std::string asan_options(const std::string& extra)
{
    const char* given = std::getenv("ASAN_OPTIONS");
    // The test run's own options stay in front: given "a=1" and extra "b=0", the result is
    // "ASAN_OPTIONS=a=1:b=0".
    return std::string("ASAN_OPTIONS=") + (given ? std::string(given) + ":" : "") + extra;
}

std::vector<std::string> aoss_environment(const std::string& dir, const std::string& file, const std::string& slave)
{
    const std::string path = dir + "/asound.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a demo is started with it. Only quon_null is defined here; another slave name must be known
    // to ALSA or opening the device fails.
    std::ofstream(path) << "pcm.!default {\n"
                           "    type file\n"
                           "    slave.pcm \"" << slave << "\"\n"
                           "    file \"" << file << "\"\n"
                           "    format \"raw\"\n"
                           "}\n"
                           "pcm.quon_null {\n"
                           "    type null\n"
                           "}\n";
    // The preloaded wrapper comes before the sanitizer runtime in a test build.
    return {std::string("LD_PRELOAD=") + AOSS, "ALSA_CONFIG_PATH=" + path, asan_options("verify_asan_link_order=0")};
}

}  // namespace e2e

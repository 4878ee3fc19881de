/*
 * Runs a private weston as a child process and gives tests what they need to reach it. The
 * constructor writes the configuration, forks, then polls the socket until a connection succeeds,
 * the child ends or 20 seconds pass; ok() reports the outcome. environment() and screenshot()
 * build on the same dir_ and socket_, so a client and the screenshooter meet the same compositor.
 * pid_ is the handle for signals, and -1 makes pausing and stopping do nothing.
 */
#include "e2e/weston.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/harness.h"
#include "media/ffmpeg_tools.h"

using namespace std::chrono_literals;

namespace e2e {

namespace {

// The socket takes connections: the compositor is up.
bool answers(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // copy() writes no terminator; the zeroed address and the byte held back supply it.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

void stop_pid(pid_t pid, int signal)
{
    // To kill(), 0 means the caller's own process group and -1 every process it may signal, so
    // neither may get through.
    if (pid <= 0) return;
    kill(pid, signal);
    kill(pid, SIGCONT);   // a paused compositor takes its signal too
    // Up to 500 polls 10 ms apart give about 5 seconds to end; after that SIGKILL and a blocking
    // wait reap the child, so no zombie stays.
    for (int i = 0; i < 500; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

std::string weston_missing()
{
    for (const char* tool : {"weston", "weston-screenshooter"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
            return std::string(tool) + " is not installed";
    return "";
}

Weston::Weston(const WestonSetup& setup) : setup_(setup)
{
    dir_ = make_temp_dir();
    const std::string runtime = dir_ + "/runtime";
    // Leaving here keeps pid_ at -1 and ok_ false, so the destructor only has the folder to
    // remove.
    if (mkdir(runtime.c_str(), 0700) != 0) return;
    socket_ = "quon-weston-" + std::to_string(getpid()) + "-" + std::filesystem::path(dir_).filename().string();
    // What the title bar's libraries (libdecor's plugin: cairo, pango,
    // fontconfig, its settings over D-Bus) keep until the end is theirs,
    // not the demo's.
    std::ofstream(dir_ + "/lsan.supp") << "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libpango\nleak:libcairo.so\n"
                                          "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n"
                                          "leak:libfreetype.so\n";
    std::ofstream(dir_ + "/weston.ini") << "[core]\nidle-time=0\n"
                                           "[shell]\npanel-position=none\nbackground-color=0xff204060\n"
                                           "animation=none\nstartup-animation=none\nclose-animation=none\n"
                                           "focus-animation=none\nlocking=false\n";
    std::vector<std::string> words = {"weston", "--use-pixman", "--debug", "--idle-time=0",
                                      "--socket=" + socket_, "--config=" + dir_ + "/weston.ini",
                                      "--width=" + std::to_string(setup.width),
                                      "--height=" + std::to_string(setup.height)};
    if (setup.x_display.empty()) {
        words.push_back("--backend=headless-backend.so");
        // Only the headless backend is given the scale, which is why screenshot() counts with 1
        // under X.
        words.push_back("--scale=" + std::to_string(setup.scale));
    } else {
        words.push_back("--backend=x11-backend.so");
        words.push_back("--output-count=1");
    }
    if (!setup.shell.empty()) words.push_back("--shell=" + setup.shell);
    pid_ = fork();
    if (pid_ == 0) {
        const int log = open((dir_ + "/weston.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        if (!setup.x_display.empty()) setenv("DISPLAY", setup.x_display.c_str(), 1);
        std::vector<char*> argv;
        // argv points into the strings of words, which must stay unchanged until execvp has read
        // them.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // _exit skips the exit handlers and stream buffers copied from the test process; the
        // waiting parent sees the child end.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!ok_ && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The child is reaped, so its number may be reused; -1 keeps the destructor from
            // signalling a stranger.
            pid_ = -1;
            return;
        }
        ok_ = answers(runtime + "/" + socket_);
        if (!ok_) std::this_thread::sleep_for(20ms);
    }
}

Weston::~Weston()
{
    stop_pid(pid_, SIGTERM);
    // With an error code remove_all reports failure instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> Weston::environment() const
{
    // Options already set stay in front: "a=1" becomes "a=1:suppressions=...".
    const char* given = std::getenv("LSAN_OPTIONS");
    return {"XDG_RUNTIME_DIR=" + dir_ + "/runtime", "WAYLAND_DISPLAY=" + socket_,
            "LSAN_OPTIONS=" + (given ? std::string(given) + ":" : "") + "suppressions=" + dir_ +
                "/lsan.supp:print_suppressions=0"};
}

std::vector<uint32_t> Weston::screenshot() const
{
    // The screenshooter names its file to the second: one folder a shot.
    const std::string shots = make_temp_dir();
    // The timeout bounds a shot from a paused compositor; its failing status leaves the result
    // empty.
    const std::string command = "cd '" + shots + "' && XDG_RUNTIME_DIR='" + dir_ + "/runtime' WAYLAND_DISPLAY='" +
                                socket_ + "' timeout 20 weston-screenshooter >/dev/null 2>&1";
    std::vector<uint32_t> pixels;
    if (std::system(command.c_str()) == 0)
        for (const auto& entry : std::filesystem::directory_iterator(shots))
            if (entry.path().extension() == ".png") pixels = ffmpeg_tools::decode_frames(entry.path().string());
    std::error_code ignored;
    std::filesystem::remove_all(shots, ignored);
    // The headless output's mode is its logical size times the scale.
    const int scale = setup_.x_display.empty() ? setup_.scale : 1;
    // 800 x 600 at scale 2 must give 1600 * 1200 = 1920000 pixels; any other count is dropped
    // whole.
    const size_t size = static_cast<size_t>(setup_.width * scale) * static_cast<size_t>(setup_.height * scale);
    if (pixels.size() != size) pixels.clear();
    return pixels;
}

void Weston::pause(bool paused)
{
    if (pid_ > 0) kill(pid_, paused ? SIGSTOP : SIGCONT);
}

void Weston::kill_compositor()
{
    stop_pid(pid_, SIGKILL);
    // Already reaped, so a later pause() or the destructor must find no process.
    pid_ = -1;
}

std::string Weston::log() const { return read_file(dir_ + "/weston.log"); }

}  // namespace e2e

// A private weston for the Wayland display's tests: the headless backend
// (pixman, no seat), or the x11 backend inside an X server, whose seat
// xdotool drives. Its own runtime folder (mode 0700) and socket, a
// configuration without panel and animations, and the output read back
// through weston-screenshooter.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

struct WestonSetup {
    int width = 800;
    int height = 600;
    int scale = 1;
    std::string x_display;   // set: the x11 backend, a window on this X display
    std::string shell;       // a shell module ("fullscreen-shell.so"); the desktop shell when empty
};

class Weston {
public:
    explicit Weston(const WestonSetup& setup = {});
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // The compositor takes connections on its socket.
    bool ok() const { return ok_; }
    const std::string& socket() const { return socket_; }
    // The entries a client needs: XDG_RUNTIME_DIR and WAYLAND_DISPLAY (and
    // LeakSanitizer told of the title bar's libraries).
    std::vector<std::string> environment() const;
    // The whole output as 0x00RRGGBB words, row-major (width x height of the
    // setup times its scale); empty when no shot came.
    std::vector<uint32_t> screenshot() const;
    // Stops the compositor (SIGSTOP) or lets it go on: no frame callback,
    // no event meanwhile.
    void pause(bool paused);
    // Kills the compositor at once, for tests of one that goes away.
    void kill_compositor();
    std::string log() const;

private:
    WestonSetup setup_;
    pid_t pid_ = -1;
    std::string dir_;
    std::string socket_;
    bool ok_ = false;
};

// Whether weston and its screenshooter are installed; the reason when not.
std::string weston_missing();

}  // namespace e2e

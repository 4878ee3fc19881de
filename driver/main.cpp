// quondemo: a real-time audiovisual demo for X11.
//
// Started without arguments it runs the demo until Escape; the options are
// those of driver/options.h.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/options.h"
#include "driver/frame_road.h"
#include "driver/schedule.h"

namespace {

// Started with 0, 1 or 2 closed, the next file opened would take that
// number: the X connection on descriptor 1 gets the start-up lines written
// into it. /dev/null fills the gaps before anything else opens a file.
void keep_standard_descriptors_open()
{
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) == -1) return;
}

}  // namespace

int main(int argc, char** argv)
{
    keep_standard_descriptors_open();
    // A reader of standard output, a sound device or an ALSA plugin's pipe
    // that went away must fail our writes, not end the demo.
    std::signal(SIGPIPE, SIG_IGN);

    DemoOptions options = options_defaults();
    if (!options_parse(argc, argv, &options)) return 2;
    if (options.help) {
        options_print_help(stdout);
        return 0;
    }
    if (options.version) {
        options_print_version(stdout);
        return 0;
    }
    if (options.list_scenes) {
        schedule_print_scenes(stdout);
        return 0;
    }
    if (options.scenes && !schedule_use_list(options.scenes)) return 2;
    xsnd_set_gain(options.gain);
    if (!frame_road_open(options)) return 2;
    return demo_main(options);
}

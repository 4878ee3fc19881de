// quondemo: a real-time audiovisual demo for X11.
//
// Started without arguments it runs the demo until Escape; the options are
// those of driver/options.h.
#include <cstdio>

#include "driver/demo.h"
#include "driver/options.h"

int main(int argc, char** argv)
{
    if (!options_parse(argc, argv, &demo_options)) return 2;
    if (demo_options.help) {
        std::printf("usage: quondemo [OPTION]...\n\nOptions:\n");
        options_print_list(stdout);
        return 0;
    }
    demo_capture_frames = demo_options.capture;
    xdpy_set_zoom(demo_options.zoom);
    xdpy_set_fullscreen(demo_options.fullscreen);
    demo_main();
}

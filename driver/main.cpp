// quondemo: a real-time audiovisual demo for X11.
//
// Started without arguments it runs the demo until Escape; the options are
// those of driver/options.h.
#include <cstdio>

#include "driver/demo.h"
#include "driver/options.h"
#include "driver/render.h"

int main(int argc, char** argv)
{
    if (!options_parse(argc, argv, &demo_options)) return 2;
    if (demo_options.help) {
        std::printf("usage: quondemo [OPTION]...\n\nOptions:\n");
        options_print_list(stdout);
        return 0;
    }
    if (!render_prepare(demo_options)) return 2;
    demo_capture_frames = demo_options.capture;
    if (demo_options.render) render_run(demo_options);
    demo_main();
}

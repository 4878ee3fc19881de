// quondemo: a real-time audiovisual demo for X11.
//
// Started without arguments it runs the demo until Escape. The one option,
// --capture, also writes every presented frame to frame-%05d.ppm in the
// working directory.
#include <cstdio>
#include <cstring>

#include "driver/demo.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--capture") == 0) {
            demo_capture_frames = true;
        } else {
            std::fprintf(stderr, "usage: %s [--capture]\n", argv[0]);
            return 2;
        }
    }
    demo_main();
}

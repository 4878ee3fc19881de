#include "support/headless.h"

#include "driver/demo.h"
#include "platform/fps.h"
#include "platform/xdpy.h"

std::function<void(const Image*)> headless_frame_hook;

namespace {
void deliver(const Image* frame, void*)
{
    if (headless_frame_hook) headless_frame_hook(frame);
}
void no_sleep(int32_t) {}
}  // namespace

void headless_demo_start()
{
    static bool started = false;
    if (started) return;
    started = true;
    xdpy_use_headless(deliver, nullptr);
    fps_set_sleeper(no_sleep);
    demo_start();
}

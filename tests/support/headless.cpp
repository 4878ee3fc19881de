#include "support/headless.h"

#include "driver/demo.h"

std::function<void(const Image*)> headless_frame_hook;

namespace {
void deliver(const Image* frame, void*)
{
    if (headless_frame_hook) headless_frame_hook(frame);
}
}  // namespace

void headless_demo_start()
{
    static bool started = false;
    if (started) return;
    started = true;
    demo_start_headless(deliver, nullptr);
}

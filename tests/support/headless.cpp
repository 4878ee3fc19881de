#include "support/headless.h"

#include "driver/demo.h"
#include "driver/options.h"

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
    // Only /dev/dsp, as the tests' frames were taken: a machine's working
    // ALSA device would move the music mix show's play position.
    demo_options.sound = SoundChoice::oss;
    demo_start_headless(deliver, nullptr);
}

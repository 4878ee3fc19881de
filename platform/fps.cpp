#include "platform/fps.h"

#include <time.h>

#include <cstdint>
#include <cstdlib>


static double fps_monotonic_now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000000.0 + static_cast<double>(now.tv_nsec / 1000);
}

static double (*fps_now)() = fps_monotonic_now;

void fps_set_time_source(double (*now)()) { fps_now = now ? now : fps_monotonic_now; }

FrameClock* fps_new()
{
    FrameClock* clock = static_cast<FrameClock*>(std::calloc(1, sizeof(FrameClock)));
    if (clock) clock->start_time = fps_now();
    return clock;
}

void fps_frame_start(FrameClock* clock)
{
    if (!clock) return;
    clock->frame_start = fps_now() - clock->start_time;
}

void fps_frame_end(FrameClock* clock)
{
    if (!clock) return;
    clock->frame_count += 1;
    clock->frame_end = fps_now() - clock->start_time;
    clock->frame_duration = clock->frame_end - clock->frame_start;
    // A zero-length frame cannot happen with real drawing between the marks,
    // nor a negative one on the monotonic clock; should a time source report
    // one, keep the last measured rate.
    if (clock->frame_duration > 0.0) {
        double rate = 1000000.0 / clock->frame_duration;
        clock->measured_rate = rate < 2147483647.0 ? static_cast<int32_t>(rate) : 2147483647;
    }
}

// The frame's duration truncated to whole microseconds, in 64 bits: a frame
// may have lasted hours (a machine suspended mid-frame), or less than
// nothing by a time source that stepped back.
static int64_t fps_whole_duration(const FrameClock* clock, int64_t then_waits)
{
    constexpr double LIMIT = 9.0e18;
    const double duration = clock->frame_duration + static_cast<double>(then_waits > 0 ? then_waits : 0);
    if (!(duration > -LIMIT)) return static_cast<int64_t>(-LIMIT);
    if (!(duration < LIMIT)) return static_cast<int64_t>(LIMIT);
    return static_cast<int64_t>(duration);
}

int32_t fps_pace(FrameClock* clock, int64_t then_waits)
{
    if (!clock || clock->target_rate <= 0) return 0;
    const int64_t budget = 1000000 / clock->target_rate;
    const int64_t duration = fps_whole_duration(clock, then_waits);
    int64_t sleep = budget - duration;
    // Never more than one frame's budget, whatever the clock said.
    if (sleep > budget) sleep = budget;
    clock->sleep = sleep < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sleep);
    if (sleep >= 0)
        clock->achieved_rate = clock->target_rate;
    else
        clock->achieved_rate = static_cast<int32_t>(1000000 / duration);
    return sleep > 0 ? static_cast<int32_t>(sleep) : 0;
}

void fps_free(FrameClock** clock)
{
    if (!clock || !*clock) return;
    std::free(*clock);
    *clock = nullptr;
}

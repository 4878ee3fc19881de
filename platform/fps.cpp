#include "platform/fps.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

static double fps_gettimeofday()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) * 1000000.0 + static_cast<double>(now.tv_usec);
}

static void fps_usleep(int32_t microseconds) { usleep(static_cast<useconds_t>(microseconds)); }

static double (*fps_now)() = fps_gettimeofday;
static void (*fps_sleeper)(int32_t) = fps_usleep;

void fps_set_time_source(double (*now)()) { fps_now = now ? now : fps_gettimeofday; }
void fps_set_sleeper(void (*sleeper)(int32_t)) { fps_sleeper = sleeper ? sleeper : fps_usleep; }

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
    // A zero-length frame cannot happen with real drawing between the marks;
    // should a coarse clock report one, keep the last measured rate.
    if (clock->frame_duration > 0.0) {
        double rate = 1000000.0 / clock->frame_duration;
        clock->measured_rate = rate < 2147483647.0 ? static_cast<int32_t>(rate) : 2147483647;
    }
}

void fps_pace(FrameClock* clock)
{
    if (!clock || clock->target_rate <= 0) return;
    const int32_t duration = static_cast<int32_t>(clock->frame_duration);
    clock->sleep = 1000000 / clock->target_rate - duration;
    if (clock->sleep > 0) fps_sleeper(clock->sleep);
    if (clock->sleep >= 0)
        clock->achieved_rate = clock->target_rate;
    else
        clock->achieved_rate = duration > 0 ? 1000000 / duration : clock->target_rate;
}

void fps_free(FrameClock** clock)
{
    if (!clock || !*clock) return;
    std::free(*clock);
    *clock = nullptr;
}

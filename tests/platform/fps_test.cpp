#include "platform/fps.h"

#include <gtest/gtest.h>
#include <time.h>

#include <climits>

namespace {

double fake_now_value;
double fake_now() { return fake_now_value; }
int32_t slept;
int sleep_calls;

class FpsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fake_now_value = 1.0e15;
        slept = 0;
        sleep_calls = 0;
        fps_set_time_source(fake_now);
        clock = fps_new();
        ASSERT_NE(clock, nullptr);
    }
    void TearDown() override
    {
        fps_free(&clock);
        fps_set_time_source(nullptr);
    }
    // One frame that takes `duration` microseconds, then pacing.
    void frame(double duration)
    {
        fps_frame_start(clock);
        fake_now_value += duration;
        fps_frame_end(clock);
        const int32_t sleep = fps_pace(clock);
        if (sleep > 0) {
            slept = sleep;
            sleep_calls++;
        }
    }
    FrameClock* clock = nullptr;
};

}  // namespace

TEST_F(FpsTest, NewClockStartsNowWithNothingCounted)
{
    EXPECT_EQ(clock->start_time, 1.0e15);
    EXPECT_EQ(clock->target_rate, 0);
    EXPECT_EQ(clock->frame_count, 0);
}

TEST_F(FpsTest, PacingTable)
{
    struct Case {
        int32_t target;
        double duration;
        int32_t sleep, achieved, measured, sleeps;
    } cases[] = {
        {50, 7500.9, 12500, 50, 133, 1},     // the fitted frame: 7500.9 truncates to 7500
        {50, 25000.0, -5000, 40, 40, 0},     // the overrun: no sleep, 40 achieved
        {50, 20000.0, 0, 50, 50, 0},         // exactly the budget: no sleep, target achieved
        {1, 1000.0, 999000, 1, 1000, 1},     // target 1: a whole second of budget
        {100, 4000.0, 6000, 100, 250, 1},    // target 100: 10 000 us of budget
    };
    for (const Case& c : cases) {
        sleep_calls = 0;
        clock->target_rate = c.target;
        frame(c.duration);
        EXPECT_EQ(clock->sleep, c.sleep) << c.duration;
        EXPECT_EQ(clock->achieved_rate, c.achieved) << c.duration;
        EXPECT_EQ(clock->measured_rate, c.measured) << c.duration;
        EXPECT_EQ(sleep_calls, c.sleeps) << c.duration;
        if (c.sleeps) {
            EXPECT_EQ(slept, c.sleep);
        }
    }
    EXPECT_EQ(clock->frame_count, 5);
}

// The host's wait for the sound device's room after the frame is part of
// it: a frame the sound paces at 40 a second sleeps nothing more and says 40.
TEST_F(FpsTest, TheWaitForTheSoundDeviceCountsAsPartOfTheFrame)
{
    struct Case {
        double duration;
        int64_t then_waits;
        int32_t sleep, achieved;
    } cases[] = {
        {1000.0, 24000, 0, 40},       // the sound's 25 ms a block
        {1000.0, 9000, 10000, 50},    // room soon: the budget's rest is slept
        {1000.0, -5, 19000, 50},      // nothing to wait for
    };
    clock->target_rate = 50;
    for (const Case& c : cases) {
        fps_frame_start(clock);
        fake_now_value += c.duration;
        fps_frame_end(clock);
        EXPECT_EQ(fps_pace(clock, c.then_waits), c.sleep) << c.then_waits;
        EXPECT_EQ(clock->achieved_rate, c.achieved) << c.then_waits;
    }
}

TEST_F(FpsTest, OnlyFrameEndCounts)
{
    clock->target_rate = 50;
    fps_frame_start(clock);
    fps_pace(clock);
    EXPECT_EQ(clock->frame_count, 0);
    fake_now_value += 100;
    fps_frame_end(clock);
    EXPECT_EQ(clock->frame_count, 1);
    EXPECT_DOUBLE_EQ(clock->frame_duration, 100.0);
}

TEST_F(FpsTest, NullClockIsIgnored)
{
    fps_frame_start(nullptr);
    fps_frame_end(nullptr);
    fps_pace(nullptr);
    FrameClock* none = nullptr;
    fps_free(&none);
    EXPECT_EQ(sleep_calls, 0);
}

// The time source stepped back (an NTP step or a user setting the clock)
// and forward (a machine suspended mid-frame): no frame sleeps more than its
// budget, nothing overflows, and the counters go on as before afterwards.
TEST_F(FpsTest, ClockSteppedBackOrForwardMidFrame)
{
    clock->target_rate = 50;
    struct Case {
        const char* what;
        double step;         // added to the clock during the frame
        int32_t sleep;       // recorded at the pacing
        int32_t achieved;
        int sleeps;
    } cases[] = {
        {"ten minutes back", -600.0e6, 20000, 50, 1},
        {"one day back", -86400.0e6, 20000, 50, 1},
        {"40 minutes on", 2400.0e6, INT32_MIN, 0, 0},
        {"a year on", 31536000.0e6, INT32_MIN, 0, 0},
        {"just past 2^31 us on", 2147500000.0, 20000 - 2147500000, 0, 0},
        {"just under 2^31 us on", 2147000000.0, 20000 - 2147000000, 0, 0},
    };
    for (const Case& c : cases) {
        const int64_t count = clock->frame_count;
        const int32_t measured = clock->measured_rate;
        sleep_calls = 0;
        slept = 0;
        frame(c.step);
        EXPECT_EQ(clock->sleep, c.sleep) << c.what;
        EXPECT_LE(slept, 20000) << c.what << ": slept beyond one frame's budget";
        EXPECT_EQ(sleep_calls, c.sleeps) << c.what;
        EXPECT_EQ(clock->achieved_rate, c.achieved) << c.what;
        EXPECT_EQ(clock->frame_count, count + 1) << c.what;
        if (c.step < 0) {
            EXPECT_EQ(clock->measured_rate, measured) << c.what << ": a frame of negative length keeps the last rate";
        }
        // The next ordinary frame is paced and counted as ever.
        sleep_calls = 0;
        frame(7500.0);
        EXPECT_EQ(clock->sleep, 12500) << "after " << c.what;
        EXPECT_EQ(slept, 12500) << "after " << c.what;
        EXPECT_EQ(clock->achieved_rate, 50) << "after " << c.what;
        EXPECT_EQ(clock->measured_rate, 133) << "after " << c.what;
        EXPECT_EQ(clock->frame_count, count + 2) << "after " << c.what;
    }
}

// The default time source is the monotonic clock: it never goes back, and
// it is not the wall clock (which the system may set at any time).
TEST(FpsClock, DefaultTimeSourceIsTheMonotonicClock)
{
    fps_set_time_source(nullptr);
    FrameClock* clock = fps_new();
    ASSERT_NE(clock, nullptr);
    timespec mono{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    const double mono_us = static_cast<double>(mono.tv_sec) * 1e6 + static_cast<double>(mono.tv_nsec / 1000);
    EXPECT_LE(clock->start_time, mono_us);
    EXPECT_GT(clock->start_time, mono_us - 10.0e6) << "start time is not on CLOCK_MONOTONIC";
    double last = -1;
    for (int i = 0; i < 1000; i++) {
        fps_frame_start(clock);
        EXPECT_GE(clock->frame_start, last);
        last = clock->frame_start;
    }
    fps_free(&clock);
}

#include "support/headless.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "driver/demo.h"
#include "driver/options.h"
#include "driver/schedule.h"
#include "driver/step.h"

std::function<void(const Image*)> headless_frame_hook;

namespace {

// As the program's main does: a pipe whose reader went away (a sound
// device, an ALSA plugin's pipe) fails the write instead of ending the tests.
[[maybe_unused]] const bool sigpipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

void deliver(const Image* frame, void*)
{
    if (headless_frame_hook) headless_frame_hook(frame);
}

bool exited_zero(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// No block taken, as the tests' frames were taken: a machine's working
// sound device would move the music mix show's play position.
void start_headless()
{
    DemoOptions options = options_defaults();
    options.sound = SoundWay::held;
    demo_start_headless(deliver, nullptr, options);
}

}  // namespace

void headless_demo_start()
{
    static bool started = false;
    if (started) return;
    started = true;
    start_headless();
}

void headless_play(Frames (*scene)())
{
    for (const DemoScene& entry : DEMO_SCENES)
        if (entry.run == scene) return step_run(schedule_play(&entry));
    ADD_FAILURE() << "a scene that is not in the scene table";
}

void headless_step(Frames run) { step_run(std::move(run)); }

namespace {

Frames empty_loop()
{
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
    }
}

}  // namespace

void headless_loop(int32_t frames)
{
    frames_start_loop(frames);
    step_run(empty_loop());
}

bool headless_in_fresh_start(const std::function<void()>& checks)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        // The objects of an earlier start-up are left behind: the child ends
        // with _exit, so nothing reports them.
        start_headless();
        checks();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    return exited_zero(child);
}

bool headless_rerun_alone(const char* name)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string filter = std::string("--gtest_filter=") + name;
    const pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", "quon_tests", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return exited_zero(child);
}

bool test_has_process_to_itself()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    if (GTEST_FLAG_GET(filter) == name) return true;
    EXPECT_TRUE(headless_rerun_alone(name.c_str())) << name << " failed in a process of its own";
    return false;
}

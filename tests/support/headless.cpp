#include "support/headless.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/demo.h"
#include "driver/options.h"

std::function<void(const Image*)> headless_frame_hook;

namespace {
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
    demo_options.sound = SoundWay::held;
    demo_start_headless(deliver, nullptr);
}

}  // namespace

void headless_demo_start()
{
    static bool started = false;
    if (started) return;
    started = true;
    start_headless();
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

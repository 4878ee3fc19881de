// One pass of the schedule drawn headless without a recorder, in a fresh
// process: the floor of a --render --passes 1 (compare its wall time, at
// whatever number of cores, with this one). Reported in seconds, start-up
// and pass apart.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "bench/bench_support.h"
#include "driver/demo.h"
#include "driver/step.h"
#include "driver/schedule.h"

namespace {

struct PassFigures {
    double startup_s, pass_s;
};

PassFigures one_pass_in_a_child()
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        bench_stdout_to_stderr();   // the child's status lines stay out of the report
        const auto t0 = std::chrono::steady_clock::now();
        demo_start_headless(nullptr, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        step_run(schedule_run_pass());
        const auto t2 = std::chrono::steady_clock::now();
        const PassFigures figures{std::chrono::duration<double>(t1 - t0).count(),
                                  std::chrono::duration<double>(t2 - t1).count()};
        _exit(write(pipe_ends[1], &figures, sizeof figures) == sizeof figures ? 0 : 1);
    }
    close(pipe_ends[1]);
    PassFigures figures{};
    if (read(pipe_ends[0], &figures, sizeof figures) != sizeof figures) figures = {};
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    return figures;
}

void BM_one_pass_headless(benchmark::State& state)
{
    PassFigures figures{};
    for (auto _ : state) {
        figures = one_pass_in_a_child();
        state.SetIterationTime(figures.startup_s + figures.pass_s);
    }
    state.counters["startup_s"] = figures.startup_s;
    state.counters["pass_s"] = figures.pass_s;
}
BENCHMARK(BM_one_pass_headless)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

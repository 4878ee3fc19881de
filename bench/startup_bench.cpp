// Start-up: a fresh process (forked before anything of the demo exists in
// this one) from its start to the first presented frame of the opening
// scene, headless. Reported in milliseconds and as a ratio to one plain pass
// writing as many 32-bit samples as the music synthesis leaves in its
// instruments, timed in the same run.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/music.h"
#include "audio/sample.h"
#include "bench/bench_support.h"
#include "driver/demo.h"
#include "driver/schedule.h"

namespace {

struct StartupFigures {
    double ms;
    int64_t samples;
};

std::chrono::steady_clock::time_point child_start;
int child_pipe = -1;
bool scene_started = false;   // the splash presents frames before the scenes

void first_frame(const Image*, void*)
{
    if (!scene_started) return;
    StartupFigures figures{};
    figures.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - child_start).count();
    for (int32_t i = 0; music && music->instruments && i < music->instruments->count; i++)
        figures.samples += static_cast<Sample*>(music->instruments->items[i])->count;
    if (write(child_pipe, &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) _exit(1);
    _exit(0);
}

bool startup_once(StartupFigures* figures)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        bench_stdout_to_stderr();   // the child's status lines stay out of the report
        child_pipe = fds[1];
        child_start = std::chrono::steady_clock::now();
        demo_start_headless(first_frame, nullptr);
        scene_started = true;
        bench_play(scene_stars_light_8);
        _exit(1);
    }
    close(fds[1]);
    const bool ok = read(fds[0], figures, sizeof *figures) == static_cast<ssize_t>(sizeof *figures);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_startup_to_first_frame(benchmark::State& state)
{
    double ms = 0, plain_ms = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        StartupFigures figures{};
        if (!startup_once(&figures)) {
            state.SkipWithError("the headless start-up did not reach a frame");
            return;
        }
        ms += figures.ms;
        samples = figures.samples;
        // The plain pass: every sample written once, fresh memory as the synthesis has.
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<int32_t> plain(static_cast<size_t>(samples));
        for (size_t i = 0; i < plain.size(); i++) plain[i] = static_cast<int32_t>(i);
        benchmark::DoNotOptimize(plain.data());
        plain_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["startup_ms"] = ms / n;
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["plain_pass_ms"] = plain_ms / n;
    state.counters["x_plain_pass"] = ms / plain_ms;
}
BENCHMARK(BM_startup_to_first_frame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

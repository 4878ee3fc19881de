// The presentation path under a private Xvfb, all on one server in one run:
// a bare loop of 256 x 256 frames (XGetImage once, then a copy, XPutImage
// and XFlush per frame), xdpy_present of the same frames, and the unpaced
// opening scene presenting to the demo's real window. Each is reported in
// frames per second and as a ratio to the bare loop; a few single server
// calls that the present path makes are timed beside them, to show what a
// frame of xdpy_present spends beyond the copy and the put.
//
// No sound device may be opened: its blocking writes would pace the scene.
#include <benchmark/benchmark.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/xsnd.h"
#include "driver/options.h"
#include "bench/bench_support.h"
#include "bench/x11/xserver.h"
#include "driver/demo.h"
#include "driver/schedule.h"
#include "driver/requests.h"

namespace {

constexpr int32_t FRAME_SIZE = 256;
constexpr int64_t PRESENT_FRAMES = 3000;
constexpr int64_t CALLS = 2000;

using Clock = std::chrono::steady_clock;

double bare_us = 0;   // one frame of the bare loop, this run

double us_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Two different frames, alternated, so no frame repeats the one before.
const std::vector<uint32_t>& test_frame(int64_t n)
{
    static std::vector<uint32_t> frames[2];
    if (frames[0].empty())
        for (int k = 0; k < 2; k++) {
            frames[k].resize(static_cast<size_t>(FRAME_SIZE) * FRAME_SIZE);
            for (size_t i = 0; i < frames[k].size(); i++)
                frames[k][i] = static_cast<uint32_t>(i * (k ? 2654435761u : 40503u)) & 0xFFFFFF;
        }
    return frames[n & 1];
}

void report_frame(benchmark::State& state, double us)
{
    state.counters["us_per_frame"] = us;
    state.counters["fps"] = 1e6 / us;
    if (bare_us > 0) state.counters["fps_vs_bare"] = bare_us / us;
    state.counters["x_floor"] = us / bench_floor_us();
}

void report_call(benchmark::State& state, double us)
{
    state.counters["us_per_call"] = us;
    state.counters["x_bare_frame"] = bare_us > 0 ? us / bare_us : 0;
}

// Refuses to start the demo where its sound device could open: /dev/dsp is
// there, or a preloaded library (alsa-oss, say) could stand in for it.
bool no_sound_device(benchmark::State& state)
{
    const char* preload = std::getenv("LD_PRELOAD");
    if (access("/dev/dsp", F_OK) != 0 && !(preload && *preload)) return true;
    state.SkipWithError("a sound device could be opened (/dev/dsp or LD_PRELOAD): it would pace the scene");
    return false;
}

// The demo, started once against the private server.
bool demo_ready(benchmark::State& state)
{
    static bool started = false;
    if (!started) {
        if (!no_sound_device(state)) return false;
        DemoOptions options = options_defaults();
        options.sound = SoundWay::held;   // unpaced: no silence clocked like a device either
        demo_start(options);
        started = true;
    }
    if (!sound_device || sound_device->descriptor >= 0 || !frame_clock || !display) {
        state.SkipWithError("the demo did not start silent, with a frame clock and a display");
        return false;
    }
    return true;
}

double bare_loop(benchmark::State& state, int attribute_reads)
{
    if (!xserver_bare_open(FRAME_SIZE, FRAME_SIZE)) {
        state.SkipWithError("no window or transfer image for the bare loop");
        return 0;
    }
    int64_t n = 0;
    const unsigned long first_request = xserver_next_request(xserver_bare_connection());
    const auto t0 = Clock::now();
    for (auto _ : state) xserver_bare_frame(test_frame(n++).data(), attribute_reads);
    const unsigned long requests = xserver_next_request(xserver_bare_connection()) - first_request;
    // Every frame taken by the server before the clock stops.
    xserver_sync(xserver_bare_connection());
    const double us = us_since(t0) / static_cast<double>(n);
    if (!xserver_window_shows(xserver_bare_window(), test_frame(n - 1).data(), FRAME_SIZE, FRAME_SIZE)) {
        state.SkipWithError("the bare window does not show the last frame");
        return 0;
    }
    if (attribute_reads == 0) bare_us = us;
    report_frame(state, us);
    state.counters["requests_per_frame"] = static_cast<double>(requests) / static_cast<double>(n);
    return us;
}

double named_calls_us = 0;   // one frame of the bare loop with two attribute reads, this run

void BM_bare_put_loop(benchmark::State& state) { bare_loop(state, 0); }

// The same loop with the two attribute reads before the copy: every call
// that xdpy_present makes per frame, and nothing else.
void BM_bare_put_loop_two_attribute_reads(benchmark::State& state) { named_calls_us = bare_loop(state, 2); }

void BM_xdpy_present(benchmark::State& state)
{
    if (!demo_ready(state)) return;
    Image* images[2] = {img_new(), img_new()};
    for (int k = 0; k < 2; k++) {
        img_resize(images[k], FRAME_SIZE, FRAME_SIZE);
        std::copy(test_frame(k).begin(), test_frame(k).end(), images[k]->pixels);
    }
    int64_t n = 0;
    const unsigned long first_request = xserver_next_request(xdpy_connection());
    const auto t0 = Clock::now();
    for (auto _ : state) xdpy_present(display, images[n++ & 1]);
    const unsigned long requests = xserver_next_request(xdpy_connection()) - first_request;
    xserver_sync(xdpy_connection());
    const double us = us_since(t0) / static_cast<double>(n);
    // A window that is not viewable takes no pixels: make sure these were shown.
    const bool shown = xserver_window_shows(xdpy_window(), images[(n - 1) & 1]->pixels, FRAME_SIZE, FRAME_SIZE);
    img_destroy(&images[0]);
    img_destroy(&images[1]);
    if (!shown) {
        state.SkipWithError("the demo's window does not show the last presented frame");
        return;
    }
    report_frame(state, us);
    state.counters["fps_vs_named_calls"] = named_calls_us > 0 ? named_calls_us / us : 0;
    state.counters["requests_per_frame"] = static_cast<double>(requests) / static_cast<double>(n);
}

// The frame clock's marks, taken through its time source: the span from the
// first frame's start to the last frame's end, leaving out the scene's setup
// and its fade-out; the demo's requests to the server in that span, and the
// time its Xlib calls took (metered from the first mark on).
bool marking = false;
double first_mark = -1, last_mark = -1;
unsigned long first_request = 0, last_request = 0;

double marked_now()
{
    timeval now;
    gettimeofday(&now, nullptr);
    const double t = static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_usec);
    if (marking) {
        void* connection = xdpy_connection();   // none when headless
        if (first_mark < 0) {
            first_mark = t;
            if (connection) first_request = xserver_next_request(connection);
            xserver_meter(true);
        }
        last_mark = t;
        if (connection) last_request = xserver_next_request(connection);
    }
    return t;
}

struct SceneRuns {
    double us;               // first frame start to last frame end, summed over the runs
    int64_t frames;          // counted by the frame clock
    unsigned long requests;  // sent to the server in those spans
    XCallTimes calls;        // the Xlib calls in those spans
};

void add_runs(SceneRuns* total, const SceneRuns& more)
{
    total->us += more.us;
    total->frames += more.frames;
    total->requests += more.requests;
    for (int k = 0; k < XCALL_KINDS; k++) {
        total->calls.us[k] += more.calls.us[k];
        total->calls.calls[k] += more.calls.calls[k];
    }
}

SceneRuns run_opening_scene(int64_t runs)
{
    SceneRuns total{};
    fps_set_time_source(marked_now);
    for (int64_t run = 0; run < runs; run++) {
        first_mark = last_mark = -1;
        first_request = last_request = 0;
        const int32_t before = frame_clock->frame_count;
        marking = true;
        bench_play(scene_stars_light_8);
        marking = false;
        xserver_meter(false);
        add_runs(&total, SceneRuns{last_mark - first_mark, frame_clock->frame_count - before,
                                   last_request - first_request, xserver_metered()});
    }
    fps_set_time_source(nullptr);
    return total;
}

double headless_scene_us = 0;   // one frame of the scene drawn headless, this run
double plain_scene_us = 0;      // one frame of it presented without shared memory, this run

// The scene's runs in a child forked for them (the display module is
// headless or not, and takes its presentation road, for a whole process):
// headless, or on the X server through the socket (QUON_NO_SHM=1).
enum class ChildRoad { headless, plain };

bool scene_in_child(benchmark::State& state, ChildRoad road, SceneRuns* total)
{
    if (!no_sound_device(state)) return false;
    // A child of a connected process would share the demo's connection.
    if (xdpy_connection()) {
        state.SkipWithError("the child must be forked before the demo connects");
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        state.SkipWithError("no pipe");
        return false;
    }
    const int64_t runs = state.max_iterations;
    std::fflush(stdout);   // else the child would print what is buffered again
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        bench_stdout_to_stderr();   // the child's status lines stay out of the report
        if (road == ChildRoad::headless) {
            demo_start_headless(nullptr, nullptr);
        } else {
            setenv("QUON_NO_SHM", "1", 1);
            demo_start(options_defaults());
        }
        const SceneRuns runs_done = run_opening_scene(runs);
        const bool sent = write(fds[1], &runs_done, sizeof runs_done) == static_cast<ssize_t>(sizeof runs_done);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    *total = SceneRuns{};
    const bool got = pid > 0 && read(fds[0], total, sizeof *total) == static_cast<ssize_t>(sizeof *total);
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (!got || total->frames <= 0) {
        state.SkipWithError("the child did not run the scene");
        return false;
    }
    // The child's runs, one iteration each.
    for (auto _ : state) state.SetIterationTime(total->us / static_cast<double>(runs) / 1e6);
    state.counters["frames_per_run"] = static_cast<double>(total->frames) / static_cast<double>(runs);
    return true;
}

// The drawing alone: the same scene headless.
void BM_scene_stars_light_8_headless(benchmark::State& state)
{
    SceneRuns total;
    if (!scene_in_child(state, ChildRoad::headless, &total)) return;
    headless_scene_us = total.us / static_cast<double>(total.frames);
    report_frame(state, headless_scene_us);
}

// The scene on the X server through the socket (XPutImage), beside the
// shared-memory road that BM_scene_stars_light_8 takes where it can.
void BM_scene_stars_light_8_plain(benchmark::State& state)
{
    SceneRuns total;
    if (!scene_in_child(state, ChildRoad::plain, &total)) return;
    plain_scene_us = total.us / static_cast<double>(total.frames);
    report_frame(state, plain_scene_us);
    state.counters["fps_vs_headless"] = headless_scene_us > 0 ? headless_scene_us / plain_scene_us : 0;
}

void BM_scene_stars_light_8(benchmark::State& state)
{
    if (!demo_ready(state)) return;
    SceneRuns total{};
    for (auto _ : state) {
        const SceneRuns one = run_opening_scene(1);
        state.SetIterationTime(one.us / 1e6);
        add_runs(&total, one);
    }
    const double us = total.us;
    const int64_t frames = total.frames;
    const unsigned long requests = total.requests;
    if (frames <= 0) {
        state.SkipWithError("the scene counted no frames");
        return;
    }
    const double per_frame = us / static_cast<double>(frames);
    report_frame(state, per_frame);
    state.counters["frames_per_run"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["fps_vs_headless"] = headless_scene_us > 0 ? headless_scene_us / per_frame : 0;
    state.counters["fps_vs_plain"] = plain_scene_us > 0 ? plain_scene_us / per_frame : 0;
    state.counters["shared_memory"] = xdpy_uses_shm() ? 1 : 0;
    state.counters["requests_per_frame"] = static_cast<double>(requests) / static_cast<double>(frames);
    // Where a frame's time goes: the Xlib calls (how many a frame, and their
    // time), and the rest (drawing, the copy into the transfer image, music,
    // everything else).
    const double f = static_cast<double>(frames);
    const char* const names[XCALL_KINDS] = {"attributes", "put", "flush", "key_events"};
    double in_x = 0;
    for (int k = 0; k < XCALL_KINDS; k++) {
        in_x += total.calls.us[k];
        state.counters[std::string(names[k]) + "_us"] = total.calls.us[k] / f;
        state.counters[std::string(names[k]) + "_calls"] = static_cast<double>(total.calls.calls[k]) / f;
    }
    state.counters["rest_us"] = (us - in_x) / f;
    state.counters["rest_vs_headless"] = headless_scene_us > 0 ? (us - in_x) / f / headless_scene_us : 0;
}

// The bare loop with the drawing time of a headless scene frame (this run's)
// spent busy between the frames, as in the scene: what a frame's copy, put
// and flush (and, with arg 0 = 2, the two attribute reads) cost when the
// server has had that time to take the last frame. Arg 1 = 1 raises the
// connection's socket send buffer above a whole frame for the run, so the
// flush need not wait for the server to read the frame.
void BM_bare_put_between_drawing(benchmark::State& state)
{
    if (!xserver_bare_open(FRAME_SIZE, FRAME_SIZE)) {
        state.SkipWithError("no window or transfer image for the bare loop");
        return;
    }
    const int attribute_reads = static_cast<int>(state.range(0));
    void* connection = xserver_bare_connection();
    const int usual_buffer = xserver_send_buffer(connection);
    if (state.range(1)) state.counters["send_buffer"] = xserver_set_send_buffer(connection, 1 << 20);
    else state.counters["send_buffer"] = usual_buffer;
    const double drawing_us = headless_scene_us > 0 ? headless_scene_us : 300;
    double present = 0;
    int64_t n = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        const auto busy = Clock::now();
        while (us_since(busy) < drawing_us) {
        }
        const auto p0 = Clock::now();
        xserver_bare_frame(test_frame(n++).data(), attribute_reads);
        present += us_since(p0);
    }
    xserver_sync(connection);
    const double frame_us = us_since(t0) / static_cast<double>(n);
    // The kernel doubles what it is given: half the reading restores it.
    if (state.range(1)) xserver_set_send_buffer(connection, usual_buffer / 2);
    state.counters["drawing_us"] = drawing_us;
    state.counters["present_us"] = present / static_cast<double>(n);
    state.counters["fps"] = 1e6 / frame_us;
    state.counters["fps_vs_headless"] = drawing_us / frame_us;
}

// Single calls on the demo's own connection and window.
template <typename Call>
void time_calls(benchmark::State& state, Call call)
{
    if (!demo_ready(state)) return;
    int64_t n = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        call();
        n++;
    }
    report_call(state, us_since(t0) / static_cast<double>(n));
}

void BM_x_get_window_attributes(benchmark::State& state)
{
    time_calls(state, [] { xserver_read_attributes(xdpy_connection(), xdpy_window()); });
}
void BM_x_sync_round_trip(benchmark::State& state)
{
    time_calls(state, [] { xserver_sync(xdpy_connection()); });
}
void BM_x_flush_nothing_queued(benchmark::State& state)
{
    time_calls(state, [] { xserver_flush(xdpy_connection()); });
}
void BM_xkbd_poll(benchmark::State& state)
{
    time_calls(state, [] { xkbd_poll(keyboard); });
}

// The scenes report the span of their 375 frames per iteration (manual time).
BENCHMARK(BM_scene_stars_light_8_headless)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scene_stars_light_8_plain)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bare_put_loop)->Iterations(PRESENT_FRAMES)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_bare_put_loop_two_attribute_reads)->Iterations(PRESENT_FRAMES)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_xdpy_present)->Iterations(PRESENT_FRAMES)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scene_stars_light_8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bare_put_between_drawing)->ArgsProduct({{0, 2}, {0, 1}})->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_x_get_window_attributes)->Iterations(CALLS)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_x_sync_round_trip)->Iterations(CALLS)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_x_flush_nothing_queued)->Iterations(CALLS)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_xkbd_poll)->Iterations(CALLS)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!xserver_start()) {
        std::printf("quon_xbench: skipped: could not start a private Xvfb (is it installed and on PATH?)\n");
        return 0;
    }
    std::printf("quon_xbench: private Xvfb on %s\n", xserver_name());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    xserver_stop();
    return 0;
}

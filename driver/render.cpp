#include "driver/render.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "audio/sample.h"
#include "audio/xsnd.h"
#include "driver/demo.h"
#include "media/recorder.h"
#include "media/screenshot.h"

namespace {

// Presented frames of one pass of the schedule without its chance scenes
// (the opening with its fade-out, the sorts, the automaton, the raster
// scene, the clouds with theirs), and the mean that the four one-in-sixteen
// chances add: the length a --passes render is expected to have.
constexpr int64_t PASS_FIXED_FRAMES = 6689;
constexpr int64_t PASS_CHANCE_FRAMES = (1500 + 1250 + 533 + 750) / 16;

Recorder* recorder = nullptr;
const char* recording_path = nullptr;
bool rendering = false;
int64_t frame_goal = 0;          // --frames; 0 for --passes
int64_t expected_frames = 0;     // what the progress line counts towards
int64_t frame_count_before = 0;  // the frame clock at the previous presentation
Image* shown_frame = nullptr;    // the last presented frame, for `s`

using Clock = std::chrono::steady_clock;
Clock::time_point render_started, progress_shown;
bool progress_on_terminal = false;

bool refuse(const char* why)
{
    std::fprintf(stderr, "quondemo: %s\nTry 'quondemo --help'.\n", why);
    return false;
}

void finish_at_exit()
{
    if (recorder) recorder_finish(&recorder);
}

// On a terminal the line is redrawn in place a few times a second; into a
// file or a pipe it is a plain line every few seconds.
void show_progress(bool last)
{
    const Clock::time_point now = Clock::now();
    const double since_shown = std::chrono::duration<double>(now - progress_shown).count();
    if (!last && since_shown < (progress_on_terminal ? 0.25 : 5.0)) return;
    progress_shown = now;
    const int64_t done = recorder_frame_count(recorder);
    const int64_t total = last ? done : std::max(expected_frames, done + 1);
    const double seconds = std::chrono::duration<double>(now - render_started).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0;
    const int percent = static_cast<int>(std::min<int64_t>(done * 100 / std::max<int64_t>(total, 1), last ? 100 : 99));
    std::fprintf(stderr, "%squondemo: rendering %s: %lld of %s%lld frames, %d %%, %.0f frames/s, %.1f s left%s",
                 progress_on_terminal ? "\r" : "", recording_path, static_cast<long long>(done),
                 frame_goal || last ? "" : "about ", static_cast<long long>(total), percent, rate, left,
                 progress_on_terminal && !last ? "\033[K" : "\n");
}

[[noreturn]] void end_render()
{
    const int64_t frames = recorder_frame_count(recorder);
    const int64_t samples = recorder_sample_count(recorder);
    if (!recorder_failed(recorder)) show_progress(true);
    const bool whole = recorder_finish(&recorder);
    const double seconds = std::chrono::duration<double>(Clock::now() - render_started).count();
    if (whole)
        std::fprintf(stderr, "quondemo: %s: %lld frames, %.2f s of video, rendered in %.2f s\n", recording_path,
                     static_cast<long long>(frames), static_cast<double>(samples) / SAMPLE_RATE, seconds);
    std::exit(whole ? 0 : 1);
}

void on_frame(const Image* frame, void*)
{
    if (!rendering) {
        if (!shown_frame) shown_frame = img_new();
        if (shown_frame) {
            if (shown_frame->width != frame->width || shown_frame->height != frame->height)
                img_resize(shown_frame, frame->width, frame->height);
            img_copy(frame, shown_frame);
        }
    }
    if (!recorder) return;
    if (frame_goal && recorder_frame_count(recorder) == frame_goal) end_render();   // it wrote none
    // The frame clock counts the frames of the scenes' loops, not the
    // presentations between them: a counted frame without a block had the
    // music paused.
    const int64_t count = frame_clock ? frame_clock->frame_count : 0;
    recorder_frame(recorder, frame, count != frame_count_before);
    frame_count_before = count;
    if (recorder_failed(recorder)) {
        if (rendering) end_render();
        recorder_finish(&recorder);   // the live demo goes on without it
        return;
    }
    if (rendering) show_progress(false);
}

// A render of N frames ends once the N-th frame wrote its block.
void on_block(const int16_t* samples, int32_t count, void*)
{
    recorder_samples(recorder, samples, count);
    if (recorder && frame_goal && recorder_frame_count(recorder) == frame_goal) end_render();
}

}  // namespace

bool render_prepare(const DemoOptions& options)
{
    if (options.record && options.render) return refuse("--record and --render exclude each other");
    if (options.render && !options.frames && !options.passes) return refuse("--render needs --frames N or --passes N");
    if (options.frames && options.passes) return refuse("--frames and --passes exclude each other");
    if (!options.render && (options.frames || options.passes)) return refuse("--frames and --passes go with --render");
    xdpy_set_frame_observer(on_frame, nullptr);
    recording_path = options.record ? options.record : options.render;
    if (!recording_path) return true;
    recorder = recorder_open(recording_path, DEMO_WIDTH, DEMO_HEIGHT, SAMPLE_RATE, XSND_BLOCK_LENGTH);
    if (!recorder) return false;
    std::atexit(finish_at_exit);
    xsnd_set_block_observer(on_block, nullptr);
    rendering = options.render != nullptr;
    std::printf("Recording: %s (%s)\n", recording_path, recorder_codecs(recorder));
    std::fflush(stdout);
    return true;
}

void render_run(const DemoOptions& options)
{
    frame_goal = options.frames;
    expected_frames = frame_goal ? frame_goal : 1 + options.passes * (PASS_FIXED_FRAMES + PASS_CHANCE_FRAMES);
    progress_on_terminal = isatty(STDERR_FILENO);
    render_started = progress_shown = Clock::now();
    demo_start_headless(nullptr, nullptr);
    if (options.passes) {
        for (int32_t pass = 0; pass < options.passes; pass++) demo_run_schedule_once();
        end_render();
    }
    for (;;) demo_run_schedule_once();
}

void render_screenshot()
{
    if (!shown_frame) return;
    char name[32];
    if (screenshot_take(shown_frame, name, sizeof name)) std::printf("Screenshot: %s\n", name);
    std::fflush(stdout);
}

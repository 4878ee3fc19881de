#include "driver/frame_road.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "audio/sample.h"
#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/help_overlay.h"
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
bool render_failed = false;
int64_t frame_goal = 0;          // --frames; 0 for --passes
int64_t expected_frames = 0;     // what the progress line counts towards
FrameKind last_kind = FrameKind::back_to_back;
const Image* on_screen = nullptr;   // the last picture shown, for `s`

using Clock = std::chrono::steady_clock;
Clock::time_point render_started, progress_shown;
bool progress_on_terminal = false;

bool refuse(const char* why)
{
    std::fprintf(stderr, "quondemo: %s\nTry 'quondemo --help'.\n", why);
    return false;
}

// The ways out that do not come back through the schedule (the X
// connection lost) still leave a file that plays.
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

// A failed write ends a render; the live demo goes on without its recording.
void on_failure()
{
    if (rendering) {
        render_failed = true;
        demo_stop();
    } else {
        recorder_finish(&recorder);
    }
}

}  // namespace

bool frame_road_open(const DemoOptions& options)
{
    if (options.record && options.render) return refuse("--record and --render exclude each other");
    if (options.render && !options.frames && !options.passes) return refuse("--render needs --frames N or --passes N");
    if (options.frames && options.passes) return refuse("--frames and --passes exclude each other");
    if (!options.render && (options.frames || options.passes)) return refuse("--frames and --passes go with --render");
    recording_path = options.record ? options.record : options.render;
    if (!recording_path) return true;
    recorder = recorder_open(recording_path, DEMO_WIDTH, DEMO_HEIGHT, SAMPLE_RATE, XSND_BLOCK_LENGTH);
    if (!recorder) return false;
    std::atexit(finish_at_exit);
    rendering = options.render != nullptr;
    demo_music_output = rendering ? MusicOutput::silent : MusicOutput::device_or_silent;
    frame_goal = options.frames;
    expected_frames = frame_goal ? frame_goal : 1 + options.passes * (PASS_FIXED_FRAMES + PASS_CHANCE_FRAMES);
    progress_on_terminal = isatty(STDERR_FILENO);
    render_started = progress_shown = Clock::now();
    std::printf("Recording: %s (%s)\n", recording_path, recorder_codecs(recorder));
    std::fflush(stdout);
    return true;
}

void frame_road_show(const Image* picture, FrameKind kind)
{
    if (demo_stopping()) return;
    // The help overlay goes on the presented picture only.
    on_screen = help_overlay_apply(picture);
    xdpy_present(display, on_screen);
    const FrameKind before = last_kind;
    last_kind = kind;
    if (!recorder) return;
    // A frame is timed by the samples written before it: after a held one
    // (no block) the recorder gives it a block of silence.
    recorder_frame(recorder, on_screen, before == FrameKind::held);
    if (recorder_failed(recorder)) return on_failure();
    if (kind == FrameKind::back_to_back && frame_goal && recorder_frame_count(recorder) == frame_goal) demo_stop();
    if (rendering) show_progress(false);
}

void frame_road_sound(SoundBlock block)
{
    if (demo_stopping() || !recorder) return;
    recorder_samples(recorder, block.samples, block.count);
    if (recorder_failed(recorder)) return on_failure();
    // A render of N frames ends once the N-th frame wrote its block.
    if (frame_goal && recorder_frame_count(recorder) == frame_goal) demo_stop();
}

void frame_road_screenshot()
{
    if (!on_screen) return;
    char name[32];
    if (screenshot_take(on_screen, name, sizeof name)) std::printf("Screenshot: %s\n", name);
    std::fflush(stdout);
}

int frame_road_finish()
{
    if (!recorder) return render_failed ? 1 : 0;
    const int64_t frames = recorder_frame_count(recorder);
    const int64_t samples = recorder_sample_count(recorder);
    if (rendering && !render_failed) show_progress(true);
    const bool whole = recorder_finish(&recorder);
    if (!rendering) return 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - render_started).count();
    if (whole)
        std::fprintf(stderr, "quondemo: %s: %lld frames, %.2f s of video, rendered in %.2f s\n", recording_path,
                     static_cast<long long>(frames), static_cast<double>(samples) / SAMPLE_RATE, seconds);
    return whole ? 0 : 1;
}

#include "driver/frame_road.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/sample.h"
#include "audio/xsnd.h"
#include "driver/help_overlay.h"
#include "driver/moment.h"
#include "driver/requests.h"
#include "driver/scene.h"
#include "driver/schedule.h"
#include "media/recorder.h"
#include "media/screenshot.h"
#include "platform/xdpy.h"

namespace {

Recorder* recorder = nullptr;
const char* recording_path = nullptr;
FILE* status = stdout;           // the start line's stream: stderr when the file is standard output
bool rendering = false;
volatile sig_atomic_t stop_signal = 0;   // SIGINT, SIGTERM or SIGHUP during a recording
int64_t frame_goal = 0;          // --frames; 0 for --passes
int64_t expected_frames = 0;     // what the progress line counts towards
FrameKind last_kind = FrameKind::back_to_back;
const Image* on_screen = nullptr;   // the last picture shown (without the overlay), for `s`

using Clock = std::chrono::steady_clock;
Clock::time_point render_started, progress_shown;
bool progress_on_terminal = false;

bool refuse(const char* why) { return options_refuse("%s", why); }

// The ways out that do not come back through the schedule (the X
// connection lost) still leave a file that plays.
void finish_at_exit()
{
    if (recorder) recorder_finish(&recorder);
}

// Sizes as people read them: 812 kB, 23.4 MB.
const char* size_text(int64_t bytes, char* text, size_t size)
{
    if (bytes < 1000000)
        std::snprintf(text, size, "%.0f kB", static_cast<double>(bytes) / 1e3);
    else
        std::snprintf(text, size, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// The progress counts the frames shown; a file at a constant rate holds
// another number of them: the summary then says both.
const char* frames_text(int64_t shown, int64_t in_file, char* text, size_t size)
{
    if (shown == in_file)
        std::snprintf(text, size, "%lld frames", static_cast<long long>(shown));
    else
        std::snprintf(text, size, "%lld shown frames, %lld in the file", static_cast<long long>(shown),
                      static_cast<long long>(in_file));
    return text;
}

// On a terminal the line is redrawn in place a few times a second; into a
// file or a pipe it is a plain line every few seconds. A render counts
// towards its total; both say the frames, the time recorded and the size.
void show_progress(bool last)
{
    const Clock::time_point now = Clock::now();
    const double since_shown = std::chrono::duration<double>(now - progress_shown).count();
    if (!last && since_shown < (progress_on_terminal ? 0.25 : 5.0)) return;
    progress_shown = now;
    const int64_t done = recorder_frame_count(recorder);
    const double recorded = static_cast<double>(recorder_sample_count(recorder)) / SAMPLE_RATE;
    char size[32];
    size_text(recorder_bytes(recorder), size, sizeof size);
    const char* start = progress_on_terminal ? "\r" : "";
    const char* end = progress_on_terminal && !last ? "\033[K" : "\n";
    if (!rendering) {
        std::fprintf(stderr, "%squondemo: recording %s: %lld frames, %.1f s recorded, %s%s", start, recording_path,
                     static_cast<long long>(done), recorded, size, end);
        return;
    }
    const int64_t total = last ? done : std::max(expected_frames, done + 1);
    const double seconds = std::chrono::duration<double>(now - render_started).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0;
    const int percent = static_cast<int>(std::min<int64_t>(done * 100 / std::max<int64_t>(total, 1), last ? 100 : 99));
    std::fprintf(stderr, "%squondemo: rendering %s: %lld of %s%lld frames, %d %%, %.1f s recorded, %s, %.0f frames/s, %.1f s left%s",
                 start, recording_path, static_cast<long long>(done), frame_goal || last ? "" : "about ",
                 static_cast<long long>(total), percent, recorded, size, rate, left, end);
}

// The first signal asks the run to stop at the end of the frame (the file
// is finished as Escape finishes it); a second ends the program at once.
void on_stop_signal(int number)
{
    if (stop_signal) {
        std::signal(number, SIG_DFL);
        raise(number);
        return;
    }
    stop_signal = number;
}

void watch_stop_signals()
{
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

// The three it watches, by the names a shell gives them.
const char* stop_signal_name(int number)
{
    return number == SIGINT ? "INT" : number == SIGTERM ? "TERM" : "HUP";
}

void obey_stop_signal()
{
    if (stop_signal && !run_stopping()) request_stop();
}

// A failed write ends a render; the live demo goes on without its recording.
void on_failure()
{
    if (rendering)
        request_stop();
    else
        recorder_finish(&recorder);
}

}  // namespace

bool frame_road_open(const DemoOptions& options)
{
    if (options.record && options.render) return refuse("--record and --render exclude each other");
    if (options.render && !options.frames && !options.passes) return refuse("--render needs --frames N or --passes N");
    if (options.frames && options.passes) return refuse("--frames and --passes exclude each other");
    if (!options.render && (options.frames || options.passes)) return refuse("--frames and --passes go with --render");
    recording_path = options.record ? options.record : options.render;
    if (!recording_path && options.overwrite) return refuse("--overwrite goes with --record or --render");
    if (!recording_path && options.fps) return refuse("--fps goes with --record or --render");
    if (!recording_path) return true;
    if (options.render) {
        if (options.fullscreen) return refuse("--fullscreen has no window to fill in --render");
        if (options.sound_given) return refuse("--sound has no sound device to choose in --render");
        if (options.alsa_device_given) return refuse("--alsa-device has no sound device to name in --render");
    }
    RecorderChoices choices = {};
    choices.zoom = options.zoom_given ? options.zoom : 0;
    choices.fps = options.fps;
    choices.overwrite = options.overwrite;
    recorder = recorder_open(recording_path, DEMO_WIDTH, DEMO_HEIGHT, SAMPLE_RATE, XSND_BLOCK_LENGTH, &choices);
    if (!recorder) return false;
    if (options.fps && !recorder_constant_rate(recorder)) {
        recorder_abandon(&recorder);
        return refuse("--fps sets the rate of .mp4, .webm and .gif: a .mkv keeps every frame at its time");
    }
    std::atexit(finish_at_exit);
    watch_stop_signals();
    rendering = options.render != nullptr;
    frame_goal = options.frames;
    // The start-up picture, then the passes.
    expected_frames = frame_goal ? frame_goal : 1 + options.passes * schedule_expected_pass_frames();
    progress_on_terminal = isatty(STDERR_FILENO);
    render_started = progress_shown = Clock::now();
    if (recorder_is_stdout(recorder)) status = stderr;
    std::fprintf(status, "Recording: %s (%d x %d, %s)\n", recording_path, recorder_video_width(recorder),
                 recorder_video_height(recorder), recorder_codecs(recorder));
    if (!recorder_has_sound(recorder))
        std::fprintf(status, "quondemo: a GIF holds no sound: %s has the pictures only\n", recording_path);
    std::fflush(status);
    return true;
}

void frame_road_show(const Image* picture, FrameKind kind)
{
    if (run_stopping()) return;
    // The help overlay goes on the window only: recordings and screenshots
    // hold the demo's own picture.
    on_screen = picture;
    moment_frame(picture, kind);
    xdpy_present(xdpy_current(), help_overlay_apply(picture));
    const FrameKind before = last_kind;
    last_kind = kind;
    if (!recorder) return;
    // A frame is timed by the samples written before it: after a held one
    // (no block) the recorder gives it a block of silence.
    recorder_frame(recorder, picture, before == FrameKind::held);
    if (recorder_failed(recorder)) return on_failure();
    if (kind == FrameKind::back_to_back && frame_goal && recorder_frame_count(recorder) == frame_goal) request_stop();
    show_progress(false);
    if (kind == FrameKind::back_to_back) obey_stop_signal();   // no block ends this frame
}

void frame_road_show_again()
{
    if (on_screen && !run_stopping()) xdpy_show_again(xdpy_current(), help_overlay_apply(on_screen));
}

void frame_road_sound(SoundBlock block)
{
    if (!run_stopping()) moment_sound(block);
    if (run_stopping() || !recorder) return;
    recorder_samples(recorder, block.samples, block.count);
    if (recorder_failed(recorder)) return on_failure();
    // A render of N frames ends once the N-th frame wrote its block.
    if (frame_goal && recorder_frame_count(recorder) == frame_goal) request_stop();
    obey_stop_signal();
}

void frame_road_obey_signals()
{
    if (recorder) obey_stop_signal();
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
    if (!recorder) return 0;   // none asked for, or a live one that failed and was finished then
    if (!recorder_failed(recorder)) show_progress(true);
    RecorderSummary summary = {};
    const int64_t shown = recorder_frame_count(recorder);
    const bool whole = recorder_finish(&recorder, &summary);
    if (summary.kept) {
        char size[32], frames[64];
        frames_text(shown, summary.frames, frames, sizeof frames);
        std::fprintf(stderr, "quondemo: %s: %s, %.2f s, %s", recording_path, frames, summary.seconds,
                     size_text(summary.bytes, size, sizeof size));
        if (rendering)
            std::fprintf(stderr, " (rendered in %.2f s)",
                         std::chrono::duration<double>(Clock::now() - render_started).count());
        std::fputc('\n', stderr);
    }
    if (stop_signal) {
        std::fprintf(stderr, "quondemo: stopped by SIG%s%s\n", stop_signal_name(stop_signal),
                     summary.kept ? ", the recording finished" : "");
        return 128 + stop_signal;
    }
    if (!rendering) return 0;
    return whole ? 0 : 1;
}

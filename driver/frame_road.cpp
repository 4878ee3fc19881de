#include "driver/frame_road.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
// SIGINT, SIGTERM or SIGHUP during a recording, as the handler saw it (on
// any thread: the encoders' too).
std::atomic<int> stop_signal{0};
std::atomic<int> stop_signals_seen{0};
std::atomic<int64_t> first_signal_at{0};     // CLOCK_MONOTONIC, ns
std::atomic<bool> stop_obeyed{false};        // the run was asked to stop for it
bool goal_reached = false;                   // a render got all the frames it was asked for
char unfinished_line[PATH_MAX + 128];        // said when a signal ends the program at once
std::atomic<size_t> unfinished_length{0};
bool start_line_shown = false;
bool recording_kept = false;
int64_t frame_goal = 0;          // --frames; 0 for --passes
int64_t expected_frames = 0;     // what the progress line counts towards
FrameKind last_kind = FrameKind::back_to_back;
const Image* on_screen = nullptr;   // the last picture shown (without the overlay), for `s`

// A screen saver's run: the daemon's signal or the window's loss ends it.
bool in_given_window = false;
bool display_lost = false;
XdpyLoss display_loss = XdpyLoss::window_destroyed;

using Clock = std::chrono::steady_clock;
Clock::time_point render_started, progress_shown;
bool progress_on_terminal = false;

bool refuse(const char* why) { return options_refuse("%s", why); }

// The ways out that do not come back through the schedule still leave a
// file that plays.
void finish_at_exit()
{
    if (recorder) recorder_finish(&recorder);
}

// A connection lost, or our own window destroyed: the run failed. The
// daemon's window destroyed is how a screen saver's run ends.
bool display_failed()
{
    return display_lost && (display_loss == XdpyLoss::connection_lost || !in_given_window);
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
// The last line comes after the file is finished, with its size, and a
// render stopped early counts towards what was asked.
void show_progress(bool last, int64_t done, int64_t samples, int64_t bytes)
{
    const Clock::time_point now = Clock::now();
    const double since_shown = std::chrono::duration<double>(now - progress_shown).count();
    if (!last && since_shown < (progress_on_terminal ? 0.25 : 5.0)) return;
    progress_shown = now;
    const double recorded = static_cast<double>(samples) / SAMPLE_RATE;
    char size[32];
    size_text(bytes, size, sizeof size);
    const char* start = progress_on_terminal ? "\r" : "";
    const char* end = progress_on_terminal && !last ? "\033[K" : "\n";
    if (!rendering) {
        std::fprintf(stderr, "%squondemo: recording %s: %lld frames, %.1f s recorded, %s%s", start, recording_path,
                     static_cast<long long>(done), recorded, size, end);
        return;
    }
    const bool complete = last && (goal_reached || (!frame_goal && !stop_obeyed));
    const int64_t total = complete ? done : std::max(expected_frames, done + 1);
    const double seconds = std::chrono::duration<double>(now - render_started).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const double left = rate > 0 && !last ? static_cast<double>(total - done) / rate : 0;
    const int percent = static_cast<int>(std::min<int64_t>(done * 100 / std::max<int64_t>(total, 1), complete ? 100 : 99));
    std::fprintf(stderr, "%squondemo: rendering %s: %lld of %s%lld frames, %d %%, %.1f s recorded, %s, %.0f frames/s, %.1f s left%s",
                 start, recording_path, static_cast<long long>(done), frame_goal || complete ? "" : "about ",
                 static_cast<long long>(total), percent, recorded, size, rate, left, end);
}

// The file the recording ended in: its frames, length and size; or the
// unfinished one that stayed beside a good file.
void show_summary(const RecorderSummary& summary, int64_t shown)
{
    char size[32], frames[64];
    frames_text(shown, summary.frames, frames, sizeof frames);
    if (summary.set_aside)
        std::fprintf(stderr, "quondemo: %s (unfinished; %s stays as it was): %s, %.2f s, %s", summary.unfinished,
                     recording_path, frames, summary.seconds, size_text(summary.bytes, size, sizeof size));
    else if (summary.kept)
        std::fprintf(stderr, "quondemo: %s: %s, %.2f s, %s", recording_path, frames, summary.seconds,
                     size_text(summary.bytes, size, sizeof size));
    else
        return;
    if (rendering)
        std::fprintf(stderr, " (rendered in %.2f s)", std::chrono::duration<double>(Clock::now() - render_started).count());
    std::fputc('\n', stderr);
}

// Signals this close together come from one event (a closed terminal sends
// SIGHUP twice, timeout sends SIGTERM to the child and then to its group):
// one request.
constexpr int64_t SAME_EVENT_NS = 500'000'000;

int64_t monotonic_ns()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The first signal asks the run to stop at the end of the frame (the file
// is finished as Escape finishes it). A later, separate one, or a third,
// ends the program at once, saying where the unfinished file is.
void on_stop_signal(int number)
{
    const int64_t now = monotonic_ns();
    int none = 0;
    if (stop_signal.compare_exchange_strong(none, number)) {
        first_signal_at = now;
        stop_signals_seen = 1;
        return;
    }
    const int seen = ++stop_signals_seen;
    if (seen < 3 && (!stop_obeyed || now - first_signal_at < SAME_EVENT_NS)) return;
    if (const size_t length = unfinished_length) {
        ssize_t written = write(STDERR_FILENO, unfinished_line, length);
        (void)written;
    }
    std::signal(number, SIG_DFL);
    raise(number);
}

// Before the recorder makes its file, so that no signal finds a file
// without its handler. A signal the program inherited as ignored (nohup,
// a background job of a shell without job control) stays ignored.
void watch_stop_signals()
{
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before = {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

// Once a live recording has stopped (a full disk), the signals end the demo
// as they do without one.
void unwatch_stop_signals()
{
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now = {};
        if (sigaction(number, nullptr, &now) == 0 && now.sa_handler == on_stop_signal) std::signal(number, SIG_DFL);
    }
}

// What a signal that ends the program at once says: the file being written.
void set_unfinished_line(const char* temp)
{
    unfinished_length = 0;
    if (!temp || !*temp) return;
    const int n = std::snprintf(unfinished_line, sizeof unfinished_line,
                                "quondemo: ended at once by a further signal; the unfinished recording is in '%s'\n", temp);
    if (n > 0 && static_cast<size_t>(n) < sizeof unfinished_line) unfinished_length = static_cast<size_t>(n);
}

// The three it watches, by the names a shell gives them.
const char* stop_signal_name(int number)
{
    return number == SIGINT ? "INT" : number == SIGTERM ? "TERM" : "HUP";
}

void obey_stop_signal()
{
    if (stop_signal && !run_stopping()) {
        stop_obeyed = true;
        request_stop();
    }
}

// The daemon stops its screen saver when the user comes back: no fade. A
// window gone (ours or the daemon's) ends any run, its recording finished.
void obey_window_ends()
{
    if (((in_given_window && stop_signal) || display_lost) && !run_stopping()) request_stop();
}

// The render has all its frames: a signal after this stops nothing.
void reach_goal()
{
    goal_reached = true;
    request_stop();
}

// The recording ends here: the file finished and put in place, the last
// progress line and the summary. False when it was not whole.
bool finish_recording()
{
    const bool failed = recorder_failed(recorder);
    RecorderSummary summary = {};
    // The progress line reads the counts before the recorder goes.
    const int64_t frames = recorder_frame_count(recorder), samples = recorder_sample_count(recorder);
    const bool whole = recorder_finish(&recorder, &summary);
    set_unfinished_line(nullptr);
    if (!failed) show_progress(true, frames, samples, summary.kept || summary.set_aside ? summary.bytes : 0);
    show_summary(summary, frames);
    recording_kept = summary.kept;
    return whole;
}

// A failed write ends a render; the live demo goes on without its recording,
// which is finished and summed up at once.
void on_failure()
{
    if (rendering) {
        request_stop();
    } else {
        finish_recording();
        unwatch_stop_signals();
    }
}

// Said with the first frame, so that nothing claims a recording before
// the window is up.
void show_start_line()
{
    start_line_shown = true;
    std::fprintf(status, "Recording: %s (%d x %d, %s)\n", recording_path, recorder_video_width(recorder),
                 recorder_video_height(recorder), recorder_codecs(recorder));
    if (!recorder_has_sound(recorder))
        std::fprintf(status, "quondemo: a GIF holds no sound: %s has the pictures only\n", recording_path);
    std::fflush(status);
}

}  // namespace

bool frame_road_open(const DemoOptions& options)
{
    if (options.record && options.render) return refuse("--record and --render exclude each other");
    if (options.render && !options.frames && !options.passes) return refuse("--render needs --frames N or --passes N");
    if (options.frames && options.passes) return refuse("--frames and --passes exclude each other");
    if (!options.render && (options.frames || options.passes)) return refuse("--frames and --passes go with --render");
    recording_path = options.record ? options.record : options.render;
    if (options_in_given_window(options)) {
        in_given_window = true;
        watch_stop_signals();
    }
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
    choices.live = options.render == nullptr;
    watch_stop_signals();
    recorder = recorder_open(recording_path, DEMO_WIDTH, DEMO_HEIGHT, SAMPLE_RATE, XSND_BLOCK_LENGTH, &choices);
    if (!recorder) return false;
    set_unfinished_line(recorder_temp_path(recorder));
    if (options.fps && !recorder_constant_rate(recorder)) {
        recorder_abandon(&recorder);
        return refuse("--fps sets the rate of .mp4, .webm and .gif: a .mkv keeps every frame at its time");
    }
    std::atexit(finish_at_exit);
    rendering = options.render != nullptr;
    frame_goal = options.frames;
    // The start-up picture, then the passes.
    expected_frames = frame_goal ? frame_goal : 1 + options.passes * schedule_expected_pass_frames();
    progress_on_terminal = isatty(STDERR_FILENO);
    render_started = progress_shown = Clock::now();
    if (recorder_is_stdout(recorder)) status = stderr;
    return true;
}

void frame_road_show(const Image* picture, FrameKind kind)
{
    obey_window_ends();
    if (run_stopping()) return;
    // The help overlay goes on the window only: recordings and screenshots
    // hold the demo's own picture.
    on_screen = picture;
    moment_frame(picture, kind);
    xdpy_present(xdpy_current(), help_overlay_apply(picture));
    const FrameKind before = last_kind;
    last_kind = kind;
    if (!recorder) return;
    if (!start_line_shown) show_start_line();
    // A frame is timed by the samples written before it: after a held one
    // (no block) the recorder gives it a block of silence.
    recorder_frame(recorder, picture, before == FrameKind::held);
    if (recorder_failed(recorder)) return on_failure();
    if (kind == FrameKind::back_to_back && frame_goal && recorder_frame_count(recorder) == frame_goal) reach_goal();
    show_progress(false, recorder_frame_count(recorder), recorder_sample_count(recorder), recorder_bytes(recorder));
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
    if (frame_goal && recorder_frame_count(recorder) == frame_goal) reach_goal();
    obey_stop_signal();
}

void frame_road_obey_signals()
{
    if (recorder) obey_stop_signal();
    obey_window_ends();
}

void frame_road_display_lost(XdpyLoss why)
{
    display_lost = true;
    display_loss = why;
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
    // None asked for, or a live one that failed and was finished then.
    if (!recorder) return display_failed() ? 1 : 0;
    const bool whole = finish_recording();
    // A signal that came once the run was ending anyway (the last frame
    // rendered, Escape) stopped nothing.
    if (stop_obeyed) {
        std::fprintf(stderr, "quondemo: stopped by SIG%s%s\n", stop_signal_name(stop_signal),
                     recording_kept ? ", the recording finished" : "");
        return 128 + stop_signal;
    }
    if (display_failed()) return 1;
    if (!rendering) return 0;
    return whole ? 0 : 1;
}

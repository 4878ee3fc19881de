#include "driver/step.h"

#include <utility>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/frame_road.h"
#include "driver/music_program.h"
#include "driver/present.h"
#include "driver/requests.h"
#include "platform/xptr.h"

namespace {

// The microseconds between two polls of the keys while paused: the step
// stays cheap without being late for a key.
constexpr int32_t PAUSE_POLL_US = 2000;

Frames driven;                           // what the step drives
Frames interlude;                        // Escape's fade-out, stepped before the run goes on
bool in_interlude = false;
coro::coroutine_handle<> run_suspended;  // where the run waits while the interlude runs
bool closing_paused = false;             // a frame's close waits at its key: the demo is paused
bool close_wrote_block = false;

Frames fade_out_then_stop()
{
    co_await demo_fade_out();
    request_stop();
}

// The close after its key: Escape's fade, the readying of work_image, and
// the frame counted and paced unless the loop ends with it.
void finish_close(StepWait* wait)
{
    wait->sound_room = close_wrote_block;
    if (requests.fade_out) {
        requests.fade_out = false;
        run_suspended = frames_state.suspended;
        interlude = fade_out_then_stop();
        in_interlude = true;
        frames_state.suspended = interlude.handle();
        frames_state.end_loop = true;
        return;
    }
    demo_ready_work_image();
    if (run_stopping() || requests.next_scene) {
        requests.next_scene = false;
        frames_state.end_loop = true;
        return;
    }
    // The wait for the sound device's room is part of the frame: a scene
    // the sound paces runs at the sound's rate, and the counter says so.
    fps_frame_end(frame_clock);
    if (frames_state.pacing == Pacing::paced)
        wait->sleep_us = fps_pace(frame_clock, close_wrote_block ? xsnd_room_in_us(sound_device) : 0);
}

void close_frame(StepWait* wait)
{
    demo_present();
    // Scenes without the pointer sprite never read the pointer's events:
    // every frame takes what is left, so that they do not pile up.
    xptr_drain(pointer);
    const SoundBlock block = demo_music_tick();
    close_wrote_block = block.count > 0;
    frame_road_sound(block);
    demo_music_vary();
    xkbd_poll(keyboard);
    demo_handle_keys(keyboard);
    if (display_settings.demo_paused && !run_stopping() && !requests.fade_out) {
        closing_paused = true;
        frame_road_show_again();   // with the pause's mark
        wait->sleep_us = PAUSE_POLL_US;
        return;
    }
    finish_close(wait);
}

// Paused: nothing is drawn, played or paced; keys are read and obeyed, and
// a key that changed the overlay (h, the scene menu) shows it at once over
// the same picture.
void paused_step(StepWait* wait)
{
    frame_road_obey_signals();
    xptr_drain(pointer);
    xkbd_poll(keyboard);
    const int32_t overlay = demo_overlay_state();
    demo_handle_keys(keyboard);
    const bool paused = display_settings.demo_paused && !run_stopping() && !requests.fade_out;
    if (paused) {
        if (overlay != demo_overlay_state()) frame_road_show_again();
        wait->sleep_us = PAUSE_POLL_US;
        return;
    }
    closing_paused = false;
    close_wrote_block = false;   // the device ran dry meanwhile: room is there
    finish_close(wait);
}

}  // namespace

void step_begin(Frames next)
{
    driven = std::move(next);
    interlude = Frames();
    in_interlude = false;
    frames_state.suspended = driven.handle();
    frames_state.ask = FrameAsk::none;
    closing_paused = false;
}

bool demo_step(StepWait* wait)
{
    *wait = {};
    if (closing_paused) {
        paused_step(wait);
        return true;
    }
    if (driven.done()) return false;
    frames_state.ask = FrameAsk::none;
    frames_state.suspended.resume();
    if (in_interlude && interlude.done()) {
        // The fade is over and the run stops: the scene runs its end step.
        in_interlude = false;
        interlude = Frames();
        frames_state.suspended = run_suspended;
        frames_state.suspended.resume();
    }
    if (driven.done()) return false;
    switch (frames_state.ask) {
    case FrameAsk::show: frame_road_show(frames_state.picture, FrameKind::back_to_back); break;
    case FrameAsk::turn: wait->show_now = true; break;
    case FrameAsk::close: close_frame(wait); break;
    case FrameAsk::none: break;
    }
    return true;
}

void step_wait(const StepWait& wait)
{
    if (wait.sleep_us > 0) xdpy_sleep(wait.sleep_us);
    if (wait.sound_room) xsnd_wait_room(sound_device);
}

void step_run(Frames next)
{
    step_begin(std::move(next));
    StepWait wait;
    while (demo_step(&wait)) step_wait(wait);
    driven = Frames();
}

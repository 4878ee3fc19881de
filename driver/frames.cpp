/*
 * Turns each co_await of a scene, a fade or the host's turn into a request in frames_state: the
 * handle to resume and what is asked. Loop frames are counted on resuming, not on suspending.
 */
#include "driver/frames.h"

#include "platform/fps.h"

FramesState frames_state = {};

namespace {

void suspend_for(coro::coroutine_handle<> at, FrameAsk ask)
{
    frames_state.suspended = at;
    frames_state.ask = ask;
}

}  // namespace

void frames_start_loop(int32_t frames)
{
    frames_state.loop_open = false;
    frames_state.end_loop = false;
    frames_state.loop_left = frames;
}

// With no loop open there is no frame to close, so the first await goes straight to await_resume.
bool NextFrame::await_ready() const noexcept { return !frames_state.loop_open; }

void NextFrame::await_suspend(coro::coroutine_handle<> at) const noexcept
{
    frames_state.pacing = pacing;
    suspend_for(at, FrameAsk::close);
}

bool NextFrame::await_resume() const noexcept
{
    // An end request counts only while a frame is open; one left from earlier is dropped. With two
    // frames, the awaits return true, true, false.
    const bool ended = frames_state.loop_open && frames_state.end_loop;
    frames_state.end_loop = false;
    if (ended || frames_state.loop_left <= 0) {
        frames_state.loop_open = false;
        return false;
    }
    frames_state.loop_left -= 1;
    frames_state.loop_open = true;
    fps_frame_start(frames_state.clock);
    return true;
}

void ShowPicture::await_suspend(coro::coroutine_handle<> at) const noexcept
{
    frames_state.picture = picture;
    suspend_for(at, FrameAsk::show);
}

void HostTurn::await_suspend(coro::coroutine_handle<> at) const noexcept { suspend_for(at, FrameAsk::turn); }

// FRAMES: a run of frames as a coroutine: a scene, a fade, the schedule,
// the whole demo. It keeps its own shape (setup, its loop, its end step)
// and hands each finished frame to the driver's step by suspending; the
// step closes the frame (presentation, music, key) and resumes it for the
// next one. Awaiting a Frames runs it from there and goes on when it ends.
//
//     Frames scene_x()
//     {
//         setup();
//         const NextFrame next_frame = scene_frame();
//         while (co_await next_frame) {
//             ...draw into work_image...
//         }
//         end_step();
//     }
//
// The awaiter is made before the loop: g++ 12 lays the coroutine's frame
// out wrongly for one made inside a condition (the handle it hands out
// points 8 bytes off, and the first resume destroys the coroutine).
//
// g++ has <coroutine>; the browser build's libc++ has the same names under
// std::experimental only. `coro` is whichever this build has.
#pragma once

#include <cstdint>
#include <cstdlib>

#if __has_include(<coroutine>)
#include <coroutine>
namespace coro = std;
#else
#include <experimental/coroutine>
namespace coro = std::experimental;
#endif

#include "image/img.h"
#include "platform/fps.h"

class [[nodiscard]] Frames {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    // Back to the coroutine that awaits this one, or to whoever resumed it
    // last (the step) when none does.
    struct Return {
        bool await_ready() const noexcept { return false; }
        coro::coroutine_handle<> await_suspend(Handle done) const noexcept
        {
            const coro::coroutine_handle<> awaiting = done.promise().awaiting;
            return awaiting ? awaiting : coro::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        coro::coroutine_handle<> awaiting;
        Frames get_return_object() { return Frames(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        Return final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::abort(); }
    };

    Frames() = default;
    explicit Frames(Handle handle) : handle_(handle) {}
    Frames(Frames&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Frames& operator=(Frames&& other) noexcept
    {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;
    ~Frames()
    {
        if (handle_) handle_.destroy();
    }

    // Not started, or over.
    bool done() const { return !handle_ || handle_.done(); }
    // The step starts a run of its own through this handle.
    Handle handle() const { return handle_; }

    bool await_ready() const noexcept { return done(); }
    coro::coroutine_handle<> await_suspend(coro::coroutine_handle<> awaiting) const noexcept
    {
        handle_.promise().awaiting = awaiting;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    Handle handle_ = nullptr;
};

enum class Pacing { paced, unpaced };

// What a suspended run asked of the step.
enum class FrameAsk : uint8_t {
    none,
    close,   // the end of a frame of a scene's loop: present, music, key, pacing
    show,    // one picture shown back to back (a fade's): nothing else
    turn,    // no picture: the host lets its platform show what it has (the start-up picture)
};

// The loop of a scene: `frames` of them, counted by the step. The schedule
// starts it as it starts the scene, from the scene table.
void frames_start_loop(int32_t frames);

// At the top of a scene's loop: closes the frame before (the step's part),
// then opens the next one. False when the loop is over: its count reached,
// the next scene asked for, or the run stopping; the scene then runs its
// end step. The first await of a loop opens its first frame at once.
struct NextFrame {
    Pacing pacing;
    bool await_ready() const noexcept;
    void await_suspend(coro::coroutine_handle<> at) const noexcept;
    bool await_resume() const noexcept;
};
inline NextFrame scene_frame(Pacing pacing = Pacing::paced) { return {pacing}; }

// One picture shown back to back, outside a loop (a fade's step).
struct ShowPicture {
    const Image* picture;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> at) const noexcept;
    void await_resume() const noexcept {}
};
inline ShowPicture scene_show(const Image* picture) { return {picture}; }

// A turn for the host without a picture.
struct HostTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> at) const noexcept;
    void await_resume() const noexcept {}
};
inline HostTurn frames_turn() { return {}; }

// The step's side: where the run stands and what it asked.
struct FramesState {
    coro::coroutine_handle<> suspended;   // the innermost coroutine waiting to go on
    FrameAsk ask;
    Pacing pacing;                        // of a close
    const Image* picture;                 // of a show
    bool loop_open;                       // a frame of a scene's loop is open
    bool end_loop;                        // the close said: the loop ends
    int32_t loop_left;                    // frames the loop may still open
    FrameClock* clock;                    // marks the start of each frame opened
};
extern FramesState frames_state;

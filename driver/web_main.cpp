// quondemo in the browser: the demo on the page (web/shell.html), with the
// frames and the music of the native program.
//
// main starts the demo's window and the start-up picture and returns; from
// then on the page calls quon_step from its own clock (web/page.js), once
// a frame, as a native host's loop does, and waits between the steps as
// the answer says; nothing here waits. quon_finish ends the run.
//
// The page may ask for the scene check instead (its address ends in
// ?check): the nine scenes one after another, each from seed 1 and without
// a sound device, as the frame-hash test runs them, unpaced, while the page
// hashes every frame its canvas shows.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/frame_road.h"
#include "driver/options.h"
#include "driver/schedule.h"
#include "driver/step.h"

namespace {

EM_JS(int, page_wants_check, (), { return Module.quonCheck ? 1 : 0; });
// The scene whose frames follow; null when the check is over.
EM_JS(void, page_check_scene, (const char* name), { Module.quonCheckScene(name ? UTF8ToString(name) : null); });
// The page starts calling quon_step.
EM_JS(void, page_start_steps, (), { Module.quonStartSteps(); });

// The page reads the scene's title from here (a reader of the page, or a test).
EM_JS(void, page_know_title, (const char* const* title), {
    Module.quon.title = function () { return UTF8ToString(HEAPU32[title >> 2]); };
});

bool checking = false;

Frames check_run()
{
    for (const DemoScene& scene : DEMO_SCENES) {
        srand(1);
        srandom(1);
        page_check_scene(scene.name);
        co_await schedule_play(&scene);
    }
    page_check_scene(nullptr);
}

// The start-up picture is on the canvas: the page shows it before the
// synthesis holds it for a while.
Frames page_run()
{
    co_await frames_turn();
    demo_start_rest();
    co_await demo_run(0);
}

}  // namespace

extern "C" {

// One step; -1 once the run is over, else what the page waits before the
// next: the microseconds to sleep times 4, plus 2 to wait for the sound's
// room, plus 1 to let the browser paint first.
EMSCRIPTEN_KEEPALIVE int quon_step()
{
    StepWait wait;
    if (!demo_step(&wait)) return -1;
    if (checking) return 0;   // unpaced, as the frame-hash test runs
    // A device that is not there keeps its pace by its clock: the page
    // sleeps that long instead.
    const int64_t room = wait.sound_room ? xsnd_room_in_us(sound_device) : 0;
    const int64_t sleep = std::min<int64_t>(std::max<int64_t>(wait.sleep_us, room), 1000000);
    return static_cast<int>(sleep) * 4 + (wait.sound_room ? 2 : 0) + (wait.show_now ? 1 : 0);
}

// The end of the run: the recording finished, the exit status.
EMSCRIPTEN_KEEPALIVE int quon_finish() { return frame_road_finish(); }

}  // extern "C"

int main()
{
    DemoOptions options = options_defaults();
    if (!frame_road_open(options)) return 2;
    page_know_title(&current_title);
    checking = page_wants_check() != 0;
    if (checking) {
        options.sound = SoundWay::held;   // no block taken: the music stands, as headless
        demo_start(options);
        step_begin(check_run());
    } else {
        demo_start_window(options);
        step_begin(page_run());
    }
    page_start_steps();
    return 0;
}

// quondemo in the browser: the demo on the page (web/shell.html), with the
// frames and the music of the native program.
//
// main starts the demo's window and the start-up picture and returns; from
// then on the page calls quon_step from its own clock (web/page.js), once
// a frame, as a native host's loop does, and waits between the steps as
// the answer says; nothing here waits. After the start-up the page holds
// the steps until the visitor starts the demo (or at once, ?autostart).
// quon_finish ends a run; quon_restart starts the demo again from its
// first scene with the objects of the start-up, which are never released.
//
// The page's address may say what the command line says natively:
// ?scene=NAME[,NAME...] as --scene and ?gain=DB as --gain. A value they
// refuse gets one line on the page, and the demo runs as without it.
//
// The page may ask for the scene check instead (its address ends in
// ?check): the nine scenes one after another, each from seed 1 and without
// a sound device, as the frame-hash test runs them, unpaced, while the page
// hashes every frame its canvas shows.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/frame_road.h"
#include "driver/options.h"
#include "driver/requests.h"
#include "driver/scene_menu.h"
#include "driver/schedule.h"
#include "driver/step.h"

namespace {

EM_JS(int, page_wants_check, (), { return Module.quonCheck ? 1 : 0; });
// The scene whose frames follow; null when the check is over.
EM_JS(void, page_check_scene, (const char* name), { Module.quonCheckScene(name ? UTF8ToString(name) : null); });
// The page starts calling quon_step.
EM_JS(void, page_start_steps, (), { Module.quonStartSteps(); });
// The start-up is over: the page holds the steps here until its start.
EM_JS(void, page_started_up, (), { Module.quonStartedUp(); });
// The value of the address's parameter `name` into `out` (`size` bytes
// with its end): its length, -1 when the address has none, -2 when it
// does not fit.
EM_JS(int, page_parameter, (const char* name, char* out, int size), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (value === null) return -1;
    if (lengthBytesUTF8(value) + 1 > size) return -2;
    stringToUTF8(value, out, size);
    return lengthBytesUTF8(value);
});
// One line on the page about the address.
EM_JS(void, page_refuse, (const char* line), { Module.quonRefuse(UTF8ToString(line)); });

// The page reads the scene's title and whether the menu is open from here
// (a reader of the page, the page's bar, a test).
EM_JS(void, page_know_state, (const char* const* title, const bool* menu_open), {
    Module.quon.title = function () { return UTF8ToString(HEAPU32[title >> 2]); };
    Module.quon.menuOpen = function () { return HEAPU8[menu_open] !== 0; };
});

bool checking = false;
char link_scenes[1024];   // ?scene=, as the schedule took it; empty for the demo's own order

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
// synthesis holds it for a while, and again while it waits for its start.
Frames page_run()
{
    co_await frames_turn();
    demo_start_rest();
    page_started_up();
    co_await frames_turn();
    co_await demo_run(0);
}

// The schedule from its start: the link's scenes, or the demo's own order.
void schedule_from_start()
{
    if (link_scenes[0])
        schedule_use_list(link_scenes);
    else
        schedule_use_own_order();
}

// ?scene= and ?gain=, read as the command line's --scene and --gain are.
void read_link(DemoOptions* options)
{
    char value[sizeof link_scenes];
    char line[sizeof value + 256];
    const int scenes = page_parameter("scene", value, sizeof value);
    if (scenes != -1) {
        if (scenes >= 0 && value[0] && schedule_use_list(value)) {
            std::memcpy(link_scenes, value, sizeof value);
        } else {
            int at = std::snprintf(line, sizeof line, "?scene=%s: no such scene; the scenes are ",
                                   scenes >= 0 ? value : "...");
            for (size_t i = 0; i < DEMO_SCENE_COUNT && at < static_cast<int>(sizeof line); i++)
                at += std::snprintf(line + at, sizeof line - static_cast<size_t>(at), "%s%s", i ? ", " : "",
                                    DEMO_SCENES[i].name);
            page_refuse(line);
        }
    }
    if (page_parameter("gain", value, sizeof value) != -1) {
        const OptionEntry* gain = nullptr;
        for (size_t i = 0; i < OPTION_COUNT; i++)
            if (std::strcmp(OPTION_TABLE[i].name, "gain") == 0) gain = &OPTION_TABLE[i];
        if (gain && gain->read(options, value)) {
            xsnd_set_gain(options->gain);
        } else {
            options->gain = 0;
            std::snprintf(line, sizeof line, "?gain=%s: the level is a whole number of decibels from %d to %d",
                          value, XSND_GAIN_MIN_DB, XSND_GAIN_MAX_DB);
            page_refuse(line);
        }
    }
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

// After the end: the demo from its first scene again, not paused, with
// what the start-up made (the music, the fonts, the window) as it is.
EMSCRIPTEN_KEEPALIVE void quon_restart()
{
    requests = {};
    display_settings.demo_paused = 0;
    scene_menu_open = false;
    schedule_from_start();
    step_begin(demo_run(0));
}

}  // extern "C"

int main()
{
    DemoOptions options = options_defaults();
    if (!frame_road_open(options)) return 2;
    page_know_state(&current_title, &scene_menu_open);
    checking = page_wants_check() != 0;
    if (checking) {
        options.sound = SoundWay::held;   // no block taken: the music stands, as headless
        demo_start(options);
        step_begin(check_run());
    } else {
        read_link(&options);
        demo_start_window(options);
        step_begin(page_run());
    }
    page_start_steps();
    return 0;
}

// quondemo in the browser: the demo on the page (web/shell.html), with the
// frames and the music of the native program.
//
// The page may ask for the scene check instead (its address ends in
// ?check): the nine scenes one after another, each from seed 1 and without
// a sound device, as the frame-hash test runs them, unpaced, while the page
// hashes every frame its canvas shows.
#include <emscripten.h>

#include <cstdlib>

#include "driver/demo.h"
#include "driver/frame_road.h"
#include "driver/options.h"
#include "driver/schedule.h"
#include "platform/fps.h"

namespace {

EM_JS(int, page_wants_check, (), { return Module.quonCheck ? 1 : 0; });
// The scene whose frames follow; null when the check is over.
EM_JS(void, page_check_scene, (const char* name), { Module.quonCheckScene(name ? UTF8ToString(name) : null); });

// The page reads the scene's title from here (a reader of the page, or a test).
EM_JS(void, page_know_title, (const char* const* title), {
    Module.quon.title = function () { return UTF8ToString(HEAPU32[title >> 2]); };
});

void no_sleep(int32_t) {}

void run_check()
{
    DemoOptions options = options_defaults();
    options.sound = SoundWay::held;   // no block taken: the music stands, as headless
    fps_set_sleeper(no_sleep);
    demo_start(options);
    for (const DemoScene& scene : DEMO_SCENES) {
        srand(1);
        srandom(1);
        page_check_scene(scene.name);
        scene.run();
    }
    page_check_scene(nullptr);
}

}  // namespace

int main()
{
    const DemoOptions options = options_defaults();
    if (!frame_road_open(options)) return 2;
    page_know_title(&current_title);
    if (page_wants_check()) {
        run_check();
        std::exit(0);   // after the page's turns, main's own return does not end the run
    }
    // As for the check: the exit, not the return, ends the run.
    std::exit(demo_main(options));
}

/*
 * Holds whether the menu is open and which line is marked, and turns keys into changes of the two.
 * A choice, by digit or by Return, closes the menu and goes to the scheduler, which plays that
 * scene next. The panel text is built from the same state and from DEMO_SCENES on each call.
 */
#include "driver/scene_menu.h"

#include <algorithm>
#include <cstdio>

#include "driver/schedule.h"

bool scene_menu_open = false;

namespace {

int32_t marked = 0;

// One digit a line.
constexpr size_t MENU_LINES = 9;
int32_t scene_count() { return static_cast<int32_t>(std::min(DEMO_SCENE_COUNT, MENU_LINES)); }

void choose(int32_t index)
{
    scene_menu_open = false;
    schedule_play_next(&DEMO_SCENES[index]);
}

}  // namespace

void scene_menu_toggle()
{
    scene_menu_open = !scene_menu_open;
    if (!scene_menu_open) return;
    const DemoScene* running = schedule_running();
    // The running scene points into DEMO_SCENES, so the difference is its line; with none running
    // the bar starts on the first.
    marked = running ? static_cast<int32_t>(running - DEMO_SCENES) : 0;
}

bool scene_menu_take_key(Key key)
{
    if (!scene_menu_open) return false;
    // Unsigned, so a key below '1' wraps to a huge number and fails the one comparison: '3' gives
    // 2, '0' gives 4294967295.
    const uint32_t digit = static_cast<uint32_t>(key) - '1';
    if (digit < static_cast<uint32_t>(scene_count())) {
        choose(static_cast<int32_t>(digit));
    } else if (key == Key::up) {
        marked = (marked + scene_count() - 1) % scene_count();
    } else if (key == Key::down) {
        marked = (marked + 1) % scene_count();
    } else if (key == Key::return_key) {
        choose(marked);
    } else if (key == Key::escape) {
        scene_menu_open = false;
    } else {
        return false;
    }
    return true;
}

PanelText scene_menu_text()
{
    // "1 stars", "2 sort", ... before the titles; a title's second line
    // (the aquarella's) is left out, the line ending at its break.
    static char names[MENU_LINES][16];
    // The lines point into names, which is static so that they outlive this call; the next call
    // overwrites it.
    auto line = [](size_t i) {
        std::snprintf(names[i], sizeof names[i], "%zu %s", i + 1, DEMO_SCENES[i].name);
        return PanelLine{names[i], DEMO_SCENES[i].title};
    };
    return {"PLAY NEXT: 1-9 OR RETURN", line, static_cast<size_t>(scene_count()), 15, marked};
}

#include "driver/scene_menu.h"

#include <algorithm>
#include <cstdio>

#include "driver/schedule.h"

bool scene_menu_open = false;

namespace {

// X key symbols of the keys the menu reads beside text.
constexpr uint32_t KEY_UP = 0xFF52, KEY_DOWN = 0xFF54, KEY_RETURN = 0xFF0D;
constexpr uint32_t KEY_PAD_UP = 0xFF97, KEY_PAD_DOWN = 0xFF99, KEY_PAD_ENTER = 0xFF8D;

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
    marked = running ? static_cast<int32_t>(running - DEMO_SCENES) : 0;
}

bool scene_menu_take_key(char ch, uint32_t keysym)
{
    if (!scene_menu_open) return false;
    if (ch >= '1' && ch < '1' + scene_count()) {
        choose(ch - '1');
    } else if (keysym == KEY_UP || keysym == KEY_PAD_UP) {
        marked = (marked + scene_count() - 1) % scene_count();
    } else if (keysym == KEY_DOWN || keysym == KEY_PAD_DOWN) {
        marked = (marked + 1) % scene_count();
    } else if (ch == '\r' || keysym == KEY_RETURN || keysym == KEY_PAD_ENTER) {
        choose(marked);
    } else if (ch == 27) {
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
    auto line = [](size_t i) {
        std::snprintf(names[i], sizeof names[i], "%zu %s", i + 1, DEMO_SCENES[i].name);
        return PanelLine{names[i], DEMO_SCENES[i].title};
    };
    return {"PLAY NEXT: 1-9 OR RETURN", line, static_cast<size_t>(scene_count()), 15, marked};
}

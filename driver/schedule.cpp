#include "driver/schedule.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "driver/requests.h"
#include "driver/scene.h"
#include "driver/scene_sort.h"

// Each scene's length, here only: the step counts its loop's frames.
const DemoScene DEMO_SCENES[DEMO_SCENE_COUNT] = {
    {"stars", "STARS LIGHT 8", scene_stars_light_8, 375, DEMO_FADE_OUT_FRAMES},
    {"sort", "SORT", scene_sort, 250, SORT_FADE_FRAMES},
    {"finite-state", "FINITE STATE", scene_finite_state, 2500, 0},
    {"scroll", "SCROLL", scene_scroll, 1500, 0},
    {"clouds", "CLOUDS", scene_clouds, 1250, DEMO_FADE_OUT_FRAMES},
    {"mix-show", "MUSIC MIX SHOW", scene_music_mix_show, 1500, 0},
    {"aquarella", "FLOOD FILL\n AQUARELLA", scene_aquarella, 1250, 0},
    {"height-field", "HEIGHT FIELD", scene_height_field, 501, DEMO_FADE_OUT_FRAMES},
    {"balls", "3D BALLS", scene_3d_balls, 750, 0},
};

bool schedule_force_chances = false;

namespace {

struct Step {
    const DemoScene* scene;
    bool chance;   // played when random() & 15 is 0
};

// The demo's own order, by the lines of the table; each chance is drawn
// after the previous scene ended.
enum : size_t { STARS, SORT, FINITE_STATE, SCROLL, CLOUDS, MIX_SHOW, AQUARELLA, HEIGHT_FIELD, BALLS };
// Sort stands here four times, at steps 1, 3, 5 and 7, so looking up a scene's place depends on
// where the search begins.
const Step OWN_ORDER[] = {
    {&DEMO_SCENES[STARS], false},    {&DEMO_SCENES[SORT], false},      {&DEMO_SCENES[FINITE_STATE], false},
    {&DEMO_SCENES[SORT], false},     {&DEMO_SCENES[SCROLL], false},    {&DEMO_SCENES[SORT], false},
    {&DEMO_SCENES[CLOUDS], false},   {&DEMO_SCENES[SORT], false},      {&DEMO_SCENES[MIX_SHOW], true},
    {&DEMO_SCENES[AQUARELLA], true}, {&DEMO_SCENES[HEIGHT_FIELD], true}, {&DEMO_SCENES[BALLS], true},
};
constexpr size_t OWN_ORDER_LENGTH = sizeof OWN_ORDER / sizeof OWN_ORDER[0];

constexpr size_t LIST_CAPACITY = 64;
// Static storage, because order keeps pointing here after the list has been parsed.
Step listed[LIST_CAPACITY];

// Both possible orders hold at least one step, so the remainders by order_length are valid and
// position stays below it.
const Step* order = OWN_ORDER;
size_t order_length = OWN_ORDER_LENGTH;
size_t position = 0;                 // the step that plays next
const DemoScene* chosen = nullptr;   // the menu's choice, played after the running scene
const DemoScene* running = nullptr;


// After a chosen scene the order goes on behind its next place in it; a
// scene the order does not hold leaves the order where it was.
void move_behind(const DemoScene* scene)
{
    // The search starts at the coming step and wraps. In the own order, choosing sort at position
    // 5 leads to 6; at position 8 it wraps to the sort at step 1 and leads to 2.
    for (size_t i = 0; i < order_length; i++) {
        const size_t at = (position + i) % order_length;
        if (order[at].scene == scene) {
            position = (at + 1) % order_length;
            return;
        }
    }
}

void print_names(FILE* out)
{
    for (size_t i = 0; i < DEMO_SCENE_COUNT; i++) std::fprintf(out, "%s%s", i ? ", " : "", DEMO_SCENES[i].name);
}

// The name is a slice of a longer list without its own terminator, hence the length. Returning
// false lets the caller pass the refusal straight on.
bool refuse_unknown(const char* name, size_t length)
{
    std::fprintf(stderr, "quondemo: unknown scene '%.*s' in --scene; the scenes are ", static_cast<int>(length), name);
    print_names(stderr);
    std::fputc('\n', stderr);
    return false;
}

}  // namespace

const DemoScene* schedule_find(const char* name, size_t length)
{
    // Lengths are compared first, so "sor" does not match "sort", and the name need not be
    // terminated.
    for (const DemoScene& scene : DEMO_SCENES)
        if (std::strlen(scene.name) == length && strncasecmp(scene.name, name, length) == 0) return &scene;
    return nullptr;
}

bool schedule_use_list(const char* names)
{
    // Steps are gathered locally and copied over once every name is accepted, so a refusal leaves
    // the current order untouched.
    Step steps[LIST_CAPACITY];
    size_t count = 0;
    // In "sort,balls" the first length is 4, which takes name to the comma; the loop's increment
    // then steps over it. An empty name, as after a trailing comma, matches no scene and is
    // refused.
    for (const char* name = names;; name++) {
        const size_t length = std::strcspn(name, ",");
        const DemoScene* scene = schedule_find(name, length);
        if (!scene) return refuse_unknown(name, length);
        if (count == LIST_CAPACITY) {
            std::fprintf(stderr, "quondemo: more than %zu scenes in --scene\n", LIST_CAPACITY);
            return false;
        }
        steps[count++] = {scene, false};
        name += length;
        if (!*name) break;
    }
    std::memcpy(listed, steps, count * sizeof steps[0]);
    order = listed;
    order_length = count;
    position = 0;
    chosen = nullptr;
    return true;
}

void schedule_use_own_order()
{
    order = OWN_ORDER;
    order_length = OWN_ORDER_LENGTH;
    position = 0;
    chosen = nullptr;
}

void schedule_print_scenes(FILE* out)
{
    for (const DemoScene& scene : DEMO_SCENES) {
        std::fprintf(out, "%-13s ", scene.name);
        // A title's line break (the aquarella's) becomes one space.
        for (const char* c = scene.title; *c; c++)
            if (*c != '\n' || c[1] != ' ') std::fputc(*c == '\n' ? ' ' : *c, out);
        std::fputc('\n', out);
    }
}

Frames schedule_play(const DemoScene* scene)
{
    running = scene;
    frames_start_loop(scene->loop);
    co_await scene->run();
    running = nullptr;
}

Frames schedule_run_next()
{
    const Step step = order[position];
    position = (position + 1) % order_length;
    // Forcing the chances keeps their draws, so the rest of the run stays the same.
    if (!step.chance || (random() & 15) == 0 || schedule_force_chances) co_await schedule_play(step.scene);
    while (chosen && !run_stopping()) {
        const DemoScene* scene = chosen;
        chosen = nullptr;
        move_behind(scene);
        co_await schedule_play(scene);
    }
}

Frames schedule_run_pass()
{
    do co_await schedule_run_next();
    while (position != 0 && !run_stopping());
}

void schedule_play_next(const DemoScene* scene)
{
    if (!scene) return;
    chosen = scene;
    request_next_scene();
}

const DemoScene* schedule_running() { return running; }

int64_t schedule_expected_pass_frames()
{
    int64_t frames = 0;
    for (size_t i = 0; i < order_length; i++)
        frames += order[i].chance ? scene_frames(*order[i].scene) / 16 : scene_frames(*order[i].scene);
    return frames;
}

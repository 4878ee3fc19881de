/*
 * Decides which scene plays next and runs it through its function pointer. The current order is a
 * ring described by a pointer, a length and a position, and it is either the built-in table or a
 * list parsed from names. Running a step first advances the position, then plays the scene, then
 * plays whatever was chosen while it ran, moving the position behind each choice. Installing
 * another order resets the position and drops a waiting choice.
 */
#include "driver/schedule.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "driver/demo.h"

// The rows must stay in the order of the enum below, which indexes them to build the demo's own
// order.
const DemoScene DEMO_SCENES[DEMO_SCENE_COUNT] = {
    {"stars", "STARS LIGHT 8", scene_stars_light_8, scene_stars_light_8_frames},
    {"sort", "SORT", scene_sort, scene_sort_frames},
    {"finite-state", "FINITE STATE", scene_finite_state, scene_finite_state_frames},
    {"scroll", "SCROLL", scene_scroll, scene_scroll_frames},
    {"clouds", "CLOUDS", scene_clouds, scene_clouds_frames},
    {"mix-show", "MUSIC MIX SHOW", scene_music_mix_show, scene_music_mix_show_frames},
    {"aquarella", "FLOOD FILL\n AQUARELLA", scene_aquarella, scene_aquarella_frames},
    {"height-field", "HEIGHT FIELD", scene_height_field, scene_height_field_frames},
    {"balls", "3D BALLS", scene_3d_balls, scene_3d_balls_frames},
};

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

void play(const DemoScene* scene)
{
    running = scene;
    scene->run();
    running = nullptr;
}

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

void schedule_run_next()
{
    const Step& step = order[position];
    // Advanced before playing, and also when a chance fails, so a scene chosen meanwhile is looked
    // for from the following step.
    position = (position + 1) % order_length;
    // Forcing the chances keeps their draws, so the rest of the run stays the same.
    if (!step.chance || (random() & 15) == 0 || demo_force_random_scenes) play(step.scene);
    // A loop, since another choice can be made while a chosen scene plays. Clearing chosen before
    // playing keeps that new choice from being lost.
    while (chosen && !demo_stopping()) {
        const DemoScene* scene = chosen;
        chosen = nullptr;
        move_behind(scene);
        play(scene);
    }
}

void schedule_run_pass()
{
    // The test comes last because a pass normally begins at position 0. A choice that jumps over
    // the start does not end the pass; it goes on until position is exactly 0.
    do schedule_run_next();
    while (position != 0 && !demo_stopping());
}

// A second choice made before the first has played replaces it. The flag is added to demo_control
// without disturbing its other bits.
void schedule_play_next(const DemoScene* scene)
{
    if (!scene) return;
    chosen = scene;
    demo_control |= DEMO_NEXT_SCENE_REQUESTED;
}

const DemoScene* schedule_running() { return running; }

int64_t schedule_expected_pass_frames()
{
    // A chance step of 800 frames counts as 50; the division drops the remainder of each step
    // separately.
    int64_t frames = 0;
    for (size_t i = 0; i < order_length; i++)
        frames += order[i].chance ? order[i].scene->frames / 16 : order[i].scene->frames;
    return frames;
}

// SCHEDULE: the scenes by name, and the order they play in.
//
// The demo's own order is the eight fixed scenes with the sort between
// them, then the four one-in-sixteen chances, round and round. `--scene`
// puts a list of names in its place (each scene in it always plays); the
// scene menu puts one chosen scene next, and the order goes on from where
// that scene stands in it.
//
// Leaves out: the scenes themselves (their own units) and the menu's
// drawing and keys (driver/scene_menu.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct DemoScene {
    const char* name;     // what --scene and --list-scenes say
    const char* title;    // as the scene shows it
    void (*run)();
    int32_t frames;       // frames one run presents (its fades included; the aquarella's vary)
};

// Every scene, in the order of the demo's own schedule.
constexpr size_t DEMO_SCENE_COUNT = 9;
extern const DemoScene DEMO_SCENES[DEMO_SCENE_COUNT];

// The scene of that name (any case), or null.
const DemoScene* schedule_find(const char* name, size_t length);

// --scene: the comma-separated names in place of the demo's own order. A
// name that is no scene's gets one line on standard error listing the
// names, and false; the order is then left as it was. A new order starts
// at its first step, and drops a choice not yet played.
bool schedule_use_list(const char* names);
// Back to the demo's own order, from its start.
void schedule_use_own_order();

// --list-scenes: each scene's name and title, one a line.
void schedule_print_scenes(FILE* out);

// Plays the next step of the order (a chance step draws its chance), then
// the scenes the menu chose meanwhile.
void schedule_run_next();
// Steps from here until the order comes round to its start again.
void schedule_run_pass();

// The scene menu's choice: ends the running scene and plays `scene` next.
void schedule_play_next(const DemoScene* scene);
// The scene playing now, or null between scenes.
const DemoScene* schedule_running();

// The frames one pass is expected to present, each chance at its odds.
int64_t schedule_expected_pass_frames();

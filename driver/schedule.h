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

#include "driver/frames.h"

struct DemoScene {
    const char* name;     // what --scene and --list-scenes say
    const char* title;    // as the scene shows it
    Frames (*run)();
    int32_t loop;         // the frames of its loop, which the step counts (the aquarella may end sooner)
    int32_t between;      // the frames it shows back to back beside its loop (its fades)
};

// The frames one run presents when it runs its course.
constexpr int32_t scene_frames(const DemoScene& scene) { return scene.loop + scene.between; }

// The scheduled scenes, each defined in its own unit beside the modules it
// is built on (driver/, effects/, audio/).
Frames scene_stars_light_8();
Frames scene_sort();
Frames scene_finite_state();
Frames scene_scroll();
Frames scene_clouds();
Frames scene_music_mix_show();
Frames scene_aquarella();
Frames scene_height_field();
Frames scene_3d_balls();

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
Frames schedule_run_next();
// Steps from here until the order comes round to its start again.
Frames schedule_run_pass();
// Plays one scene: its setup, its loop of the table's length, its end step.
Frames schedule_play(const DemoScene* scene);

// Tests: every one of the four chance scenes plays in each pass (their
// draws are kept, so the rest of the run stays the same).
extern bool schedule_force_chances;

// The scene menu's choice: ends the running scene and plays `scene` next.
void schedule_play_next(const DemoScene* scene);
// The scene playing now, or null between scenes.
const DemoScene* schedule_running();

// The frames one pass is expected to present, each chance at its odds.
int64_t schedule_expected_pass_frames();

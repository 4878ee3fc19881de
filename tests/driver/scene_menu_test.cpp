// The scene menu: its keys while open, its lines, and its panel over the
// shown picture (where the choice leads is the schedule's, in
// schedule_test.cpp).
#include "driver/scene_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/demo.h"
#include "driver/requests.h"
#include "driver/schedule.h"
#include "support/headless.h"

namespace {

constexpr uint32_t TEXT = 0x20FF40;   // the small font's colour
constexpr uint32_t RIM = 0x108020;
constexpr uint32_t BAR = 0x084010;

// The menu closed, no choice pending and the demo's own order, however a
// test ends.
struct MenuClosedAfter {
    ~MenuClosedAfter()
    {
        scene_menu_open = false;
        help_overlay_on = false;
        schedule_use_own_order();
        requests.next_scene = false;
    }
};

int32_t marked() { return scene_menu_text().marked; }

}  // namespace

TEST(SceneMenu, OpenItTakesDigitsCursorKeysReturnAndEscapeAndLeavesTheRest)
{
    MenuClosedAfter restore;
    EXPECT_FALSE(scene_menu_take_key(key_of_text('1'))) << "closed, it takes nothing";
    scene_menu_toggle();
    ASSERT_TRUE(scene_menu_open);
    EXPECT_EQ(marked(), 0) << "between scenes the bar starts on the first";
    const int32_t last = static_cast<int32_t>(DEMO_SCENE_COUNT) - 1;
    struct Step {
        Key key;
        int32_t marked;
    } steps[] = {{Key::down, 1}, {Key::down, 2}, {Key::up, 1}, {Key::up, 0}, {Key::up, last}, {Key::down, 0}};
    for (const Step& s : steps) {
        EXPECT_TRUE(scene_menu_take_key(s.key));
        EXPECT_EQ(marked(), s.marked);
    }
    // The keys of the key table stay theirs, m among them.
    for (char ch : {' ', 'b', 'h', 'm', 'p', '0', '+'}) EXPECT_FALSE(scene_menu_take_key(key_of_text(ch))) << ch;
    EXPECT_EQ(requests.next_scene, 0);
    EXPECT_TRUE(scene_menu_take_key(Key::escape));
    EXPECT_FALSE(scene_menu_open) << "Escape closes the menu";
    EXPECT_EQ(requests.next_scene, 0) << "and chooses nothing";

    for (const Key choice : {key_of_text('4'), Key::return_key}) {
        scene_menu_toggle();
        EXPECT_TRUE(scene_menu_take_key(choice));
        EXPECT_FALSE(scene_menu_open) << "a choice closes the menu";
        EXPECT_NE(requests.next_scene, 0) << "and ends the running scene";
        requests.next_scene = false;
    }
}

// The bar marks the scene that runs when the menu opens, and Return after
// the cursor keys plays the scene under it.
TEST(SceneMenu, ReturnPlaysTheSceneUnderTheBar)
{
    headless_demo_start();
    MenuClosedAfter restore;
    ASSERT_TRUE(schedule_use_list("sort"));
    int32_t marked_at_open = -1;
    std::string played;
    headless_frame_hook = [&](const Image*) {
        const std::string title = current_title;
        if (!title.empty() && played.find(title) == std::string::npos) played += title + ";";
        if (title == "SORT" && marked_at_open < 0) {
            scene_menu_toggle();
            marked_at_open = marked();
            for (int i = 0; i < 2; i++) scene_menu_take_key(Key::down);   // sort, finite-state, scroll
            scene_menu_take_key(Key::return_key);
        }
        if (title == "SCROLL") request_next_scene();
    };
    headless_step(schedule_run_next());
    headless_frame_hook = nullptr;
    EXPECT_EQ(marked_at_open, 1);
    EXPECT_EQ(played, "SORT;SCROLL;");
}

TEST(SceneMenu, OneNumberedLineAScene)
{
    const PanelText text = scene_menu_text();
    ASSERT_EQ(text.count, DEMO_SCENE_COUNT);
    ASSERT_LE(text.count, 9u) << "one digit a line";
    for (size_t i = 0; i < text.count; i++) {
        const PanelLine line = text.line(i);
        EXPECT_EQ(std::string(line.name), std::to_string(i + 1) + " " + DEMO_SCENES[i].name);
        EXPECT_STREQ(line.text, DEMO_SCENES[i].title);
        // Both fit a line of the panel; a title's second line is not drawn.
        EXPECT_LT(std::strlen(line.name), static_cast<size_t>(text.text_column)) << line.name;
        EXPECT_LE(text.text_column + std::strcspn(line.text, "\n"), static_cast<size_t>(HELP_OVERLAY_COLUMNS))
            << line.text;
    }
}

// Drawn where the help is drawn, on a copy, over the key table when both
// are on: the menu's panel with the bar under the marked line only.
TEST(SceneMenu, ItsPanelLiesOverTheShownPictureWithTheBarOnTheMarkedLine)
{
    headless_demo_start();
    MenuClosedAfter restore;
    Image* frame = img_new();
    img_resize(frame, DEMO_WIDTH, DEMO_HEIGHT);
    img_fill(frame, 0xFFFFFF);
    help_overlay_on = true;
    scene_menu_toggle();
    scene_menu_take_key(Key::down);
    scene_menu_take_key(Key::down);
    const Image* shown = help_overlay_apply(frame);
    ASSERT_NE(shown, frame);
    EXPECT_EQ(img_get_pixel(frame, 128, 128), 0xFFFFFFu) << "the frame itself is not drawn on";
    const size_t lines = DEMO_SCENE_COUNT;
    const HelpPanel panel = help_overlay_panel_of(lines, DEMO_WIDTH, DEMO_HEIGHT);
    int32_t rim = 0, text = 0, outside = 0;
    for (int32_t y = 0; y < DEMO_HEIGHT; y++)
        for (int32_t x = 0; x < DEMO_WIDTH; x++) {
            const uint32_t p = img_get_pixel(shown, x, y);
            const bool in = x >= panel.x && x < panel.x + panel.width && y >= panel.y && y < panel.y + panel.height;
            if (!in) outside += p != 0xFFFFFFu;
            rim += in && p == RIM;
            text += in && p == TEXT;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(rim, 2 * panel.width + 2 * (panel.height - 2)) << "the menu's panel, not the key table's";
    EXPECT_GT(text, 300);
    for (size_t i = 0; i < lines; i++) {
        const int32_t y = help_overlay_line_y(lines, i, DEMO_HEIGHT);
        EXPECT_EQ(img_get_pixel(shown, panel.x + 2, y) == BAR, i == 2) << "line " << i;
    }
    scene_menu_toggle();
    help_overlay_on = false;
    EXPECT_EQ(help_overlay_apply(frame), frame) << "closed, the picture goes as it is";
    img_destroy(&frame);
}

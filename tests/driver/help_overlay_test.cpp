/*
 * Checks the help overlay pixel by pixel, comparing a frame with the picture help_overlay_apply
 * makes from it. One helper sorts the pixels of such a pair into text and faults; it serves a test
 * on plain backgrounds and one that plays a scene in two child processes and gets their hashes
 * back over a pipe. The tests share the global help_overlay_on, so a scoped switch puts it back,
 * and the children change only their own copy.
 */
#include "driver/help_overlay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "driver/keys.h"
#include "support/headless.h"
#include "support/frames.h"
#include "vector/font.h"

namespace {

constexpr uint32_t TEXT = 0x20FF40;   // the small font's colour
constexpr uint32_t RIM = 0x108020;

// Divides each channel by 8; the mask drops the bits shifted in from the channel above: 0x20FF40
// gives 0x041FE8, then 0x041F08. No channel ends above 0x1F, so a darkened pixel can't equal TEXT
// or RIM, whatever the background.
uint32_t darkened(uint32_t p) { return (p >> 3) & 0x1F1F1F; }

bool inside(const HelpPanel& panel, int32_t x, int32_t y)
{
    return x >= panel.x && x < panel.x + panel.width && y >= panel.y && y < panel.y + panel.height;
}

// Switches the overlay for one scope.
struct OverlaySwitch {
    explicit OverlaySwitch(bool on) : was(help_overlay_on) { help_overlay_on = on; }
    // Runs on the early return of a failed ASSERT as well, so the next test finds the switch as it
    // was.
    ~OverlaySwitch() { help_overlay_on = was; }
    bool was;
};

// How the shown picture relates to the frame it was made from: outside the
// panel the same, inside darkened, rim or text. Counts the text pixels.
int32_t text_pixels_over(const Image* frame, const Image* shown, const HelpPanel& panel, int32_t* faults)
{
    // The fault count is added to and not cleared, so the caller starts it at zero and can total
    // it over many frames.
    int32_t text = 0;
    for (int32_t y = 0; y < frame->height; y++)
        for (int32_t x = 0; x < frame->width; x++) {
            const uint32_t was = img_get_pixel(frame, x, y);
            const uint32_t now = img_get_pixel(shown, x, y);
            if (!inside(panel, x, y))
                *faults += now != was;
            else if (now == TEXT)
                text++;
            else
                *faults += now != darkened(was) && now != RIM;
        }
    return text;
}

}  // namespace

TEST(HelpOverlay, OffShowsTheFrameItself)
{
    OverlaySwitch off(false);
    Image* frame = img_new();
    img_resize(frame, DEMO_WIDTH, DEMO_HEIGHT);
    EXPECT_EQ(help_overlay_apply(frame), frame);
    EXPECT_EQ(help_overlay_apply(nullptr), nullptr);
    img_destroy(&frame);
}

TEST(HelpOverlay, KeyTableOverADarkPanelOnAnyBackground)
{
    headless_demo_start();
    OverlaySwitch on(true);
    const HelpPanel panel = help_overlay_panel(DEMO_WIDTH, DEMO_HEIGHT);
    ASSERT_GE(panel.x, 0);
    ASSERT_GE(panel.y, 0);
    ASSERT_LE(panel.x + panel.width, DEMO_WIDTH);
    ASSERT_LE(panel.y + panel.height, DEMO_HEIGHT);
    // A copy of the font's state, compared at the end: text drawn later would go astray if the
    // overlay left its own target or pen position in the font.
    const Font font_before = *small_font;
    for (uint32_t background : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x20FF40u, 0x808080u}) {
        Image* frame = img_new();
        img_resize(frame, DEMO_WIDTH, DEMO_HEIGHT);
        img_fill(frame, background);
        img_put_pixel(frame, 3, 3, 0x123456);   // outside the panel, kept as it is
        const uint64_t before = frame_hash(frame, 0);
        const Image* shown = help_overlay_apply(frame);
        ASSERT_NE(shown, frame);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(frame_hash(frame, 0), before) << "the frame itself is left alone";
        int32_t faults = 0;
        const int32_t text = text_pixels_over(frame, shown, panel, &faults);
        EXPECT_EQ(faults, 0) << std::hex << background;
        EXPECT_GT(text, 40 * static_cast<int32_t>(KEY_COMMAND_COUNT)) << std::hex << background;
        // Every key's line has its name and its text: lit pixels at both.
        const int32_t name_x = panel.x + 6, does_x = name_x + 8 * (static_cast<int32_t>(keys_name_width()) + 1);
        for (size_t i = 0; i < KEY_COMMAND_COUNT; i++) {
            int32_t lit_name = 0, lit_does = 0;
            for (int32_t y = 0; y < DEMO_HEIGHT; y++) {
                // The first row starts 20 pixels below the panel's top, and 26 is those 20 plus 6
                // at the bottom. The division comes first, so the pitch is in whole pixels: a
                // height of 226 with 20 commands gives 10, and row 3 starts at panel.y + 50.
                const int32_t row_top = panel.y + 6 + 8 + 6 + static_cast<int32_t>(i) *
                                        ((panel.height - 26) / static_cast<int32_t>(KEY_COMMAND_COUNT));
                if (y < row_top || y >= row_top + 8) continue;
                for (int32_t x = name_x; x < does_x; x++) lit_name += img_get_pixel(shown, x, y) == TEXT;
                for (int32_t x = does_x; x < does_x + 16; x++) lit_does += img_get_pixel(shown, x, y) == TEXT;
            }
            EXPECT_GT(lit_name, 3) << KEY_COMMANDS[i].name;
            EXPECT_GT(lit_does, 3) << KEY_COMMANDS[i].does;
        }
        img_destroy(&frame);
    }
    EXPECT_EQ(small_font->target, font_before.target);
    EXPECT_EQ(small_font->mode, font_before.mode);
    EXPECT_EQ(small_font->pen_x, font_before.pen_x);
    EXPECT_EQ(small_font->pen_y, font_before.pen_y);
}

// Each run of a scene from the same state in a child process: once with the
// overlay, once without. The frames the scene draws must be the same, frame
// for frame; only the shown pictures carry the overlay.
TEST(HelpOverlay, TheSceneUnderItRunsAsWithoutIt)
{
    // Started before the forks, so that both children inherit one and the same state.
    headless_demo_start();
    struct Run {
        uint64_t drawn;   // the work image at every presentation
        uint64_t shown;   // the presented pictures
        int32_t frames, faults, text_frames;
    };
    auto run_in_child = [](bool overlay) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            help_overlay_on = overlay;
            // Both hashes start from one value, so equal pictures give equal hashes; the
            // comparison of plain.shown with plain.drawn rests on that.
            Run run{1469598103934665603ull, 1469598103934665603ull, 0, 0, 0};
            const HelpPanel panel = help_overlay_panel(DEMO_WIDTH, DEMO_HEIGHT);
            headless_frame_hook = [&](const Image* frame) {
                run.drawn = frame_hash(work_image, run.drawn);
                run.shown = frame_hash(frame, run.shown);
                run.frames++;
                if (overlay) run.text_frames += text_pixels_over(work_image, frame, panel, &run.faults) > 0;
            };
            srand(5);
            srandom(5);
            headless_play(scene_sort);   // fades and keeps trails: the work image carries over frames
            // The struct goes over as raw bytes, which works because parent and child are the same
            // program. _exit leaves without running the exit handlers or flushing output buffers
            // copied from the parent.
            if (write(fds[1], &run, sizeof run) != sizeof run) _exit(3);
            _exit(0);
        }
        // The parent must close its own write end, or a child that died before writing would leave
        // the read below waiting for ever. With it closed, the read returns 0 and the check fails.
        close(fds[1]);
        Run run{};
        EXPECT_EQ(read(fds[0], &run, sizeof run), static_cast<ssize_t>(sizeof run));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return run;
    };
    const Run plain = run_in_child(false);
    const Run with_help = run_in_child(true);
    ASSERT_GT(plain.frames, 200);
    EXPECT_EQ(with_help.frames, plain.frames);
    EXPECT_EQ(with_help.drawn, plain.drawn) << "the overlay changed what the scene drew";
    EXPECT_EQ(plain.shown, plain.drawn) << "without the overlay the shown frame is the drawn one";
    EXPECT_NE(with_help.shown, plain.shown);
    EXPECT_EQ(with_help.faults, 0) << "outside its panel the overlay changed the shown picture";
    EXPECT_EQ(with_help.text_frames, with_help.frames) << "every frame shows the key table";
}

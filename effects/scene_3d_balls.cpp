// 3D BALLS: one lit ball per frame at a random place on a frame that is
// never cleared, so the balls pile up while the light slowly wanders; the
// colour logo is keyed over them.
#include <cstdlib>

#include "driver/scene.h"
#include "effects/ball3d.h"
#include "effects/sine.h"
#include "image/blit.h"

namespace {

Ball3D* scene_ball = nullptr;

void balls_setup()
{
    img_fill(work_image, static_cast<uint32_t>(random()) & 0x1F1F1Fu);
    demo_set_look(static_cast<uint32_t>(rand() & 15) * 0x010101u + 0x080808u, 0, 0);
    // The ball and its light vector carry over from one run to the next.
    if (!scene_ball) {
        scene_ball = ball3d_new();
        if (scene_ball) {
            scene_ball->image = work_image;
            scene_ball->light_x = scene_ball->light_y = scene_ball->light_z = 10;
        }
    }
    current_title = "3D BALLS";
}

int32_t light_component(int32_t phase) { return (5 * SINE_TABLE[phase & SINE_MASK]) >> 14; }

}  // namespace

// The light's x phase runs down by a step a frame, to 0 as the loop ends.
constexpr int32_t BALLS_PHASE_X = 3750;
constexpr int32_t BALLS_STEP_X = 5;

Frames scene_3d_balls()
{
    balls_setup();
    int32_t px = BALLS_PHASE_X, py = 2250, pz = 5250;
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
        const uint32_t colour = static_cast<uint32_t>(random()) & 0x7F7F7Fu;
        const int32_t x = static_cast<int32_t>(random() % DEMO_WIDTH);
        const int32_t y = static_cast<int32_t>(random() % DEMO_HEIGHT);
        const int32_t radius = static_cast<int32_t>(random() % DEMO_WIDTH) / 6 + 8;
        if (scene_ball) {
            scene_ball->colour = colour;
            scene_ball->x = x;
            scene_ball->y = y;
            scene_ball->radius = radius;
            ball3d_draw(scene_ball);
            scene_ball->light_x = light_component(px);
            scene_ball->light_y = light_component(py);
            scene_ball->light_z = light_component(pz);
        }
        if (ball_texture)
            img_blit_key(ball_texture, work_image, 0, 0, (work_image->width - ball_texture->width) / 2, 64,
                         ball_texture->width, ball_texture->height);
        demo_draw_title();
        demo_draw_pointer();
        demo_draw_fps();
        px -= BALLS_STEP_X;
        py -= 3;
        pz -= 7;
    }
    current_title = "";
}

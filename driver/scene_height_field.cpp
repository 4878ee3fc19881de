// HEIGHT FIELD: a 64 x 64 wire grid whose rows are lifted by two travelling
// sine waves, coloured by a rainbow flowing across it, on white, mirrored so
// the visible part fills the right half of the picture; the group word
// bounces along the bottom.
#include "driver/scene_height_field.h"

#include <cstdlib>

#include "audio/sample.h"
#include "driver/scene.h"
#include "effects/sine.h"
#include "vector/logofly.h"
#include "vector/obj2d.h"

constexpr int32_t GRID_SEGMENTS = 2 * GRID_ROWS * GRID_COLUMNS;

Obj2D* height_mesh = nullptr;
Obj2D* height_view = nullptr;
int32_t grid_x[GRID_ROWS][GRID_COLUMNS];
int32_t grid_y[GRID_ROWS][GRID_COLUMNS];

namespace {

// A travelling sine wave across the grid: its phase moves on by `speed`
// every frame, and neighbouring rows (or columns) lie `step` apart on it.
struct GridWave {
    int32_t phase, speed, amplitude, step;
};

GridWave row_wave;      // lifts whole rows
GridWave column_wave;   // lifts each column of a row

// Callers have checked that the object holds all GRID_SEGMENTS segments.
Seg2D* segment(const Obj2D* object, int32_t k) { return static_cast<Seg2D*>(object->segments->items[k]); }

void set_segment(int32_t k, int32_t i1, int32_t j1, int32_t i2, int32_t j2)
{
    Seg2D* s = segment(height_mesh, k);
    s->a->x = grid_x[i1][j1];
    s->a->y = grid_y[i1][j1];
    s->b->x = grid_x[i2][j2];
    s->b->y = grid_y[i2][j2];
}

}  // namespace

void height_field_reset()
{
    if (!height_mesh) {
        height_mesh = obj2d_new();
        for (int32_t k = 0; k < GRID_SEGMENTS; k++) obj2d_add_segment(height_mesh, seg2d_new());
        height_view = obj2d_clone(height_mesh);
    }
    // In this order: the row wave's phase, speed, amplitude and step, then the column wave's.
    row_wave.phase = rand() & 1023;
    row_wave.speed = (rand() & 15) + 3;
    row_wave.amplitude = (rand() & 15) + 12;
    row_wave.step = (rand() & 31) + 24;
    column_wave.phase = rand() & 1023;
    column_wave.speed = (rand() & 31) + 3;
    column_wave.amplitude = (rand() & 15) + 12;
    column_wave.step = (rand() & 31) + 24;
}

void height_field_update()
{
    for (int32_t i = 0; i < GRID_ROWS; i++) {
        const int32_t lift = SINE_TABLE[(row_wave.phase + i * row_wave.step) & SINE_MASK] * row_wave.amplitude;
        for (int32_t j = 0; j < GRID_COLUMNS; j++) {
            const int32_t column_lift =
                SINE_TABLE[(column_wave.phase + j * column_wave.step) & SINE_MASK] * column_wave.amplitude;
            grid_x[i][j] = GRID_STEP_X * j;
            grid_y[i][j] = GRID_STEP_Y * i + ((column_lift + lift) >> 15);
        }
    }
    row_wave.phase = (row_wave.phase + row_wave.speed) & 1023;
    column_wave.phase = (column_wave.phase + column_wave.speed) & 1023;
    if (!height_mesh || !height_mesh->segments || height_mesh->segments->count != GRID_SEGMENTS) return;
    // Along each row, closed by a point segment at its end.
    for (int32_t i = 0; i < GRID_ROWS; i++) {
        for (int32_t j = 0; j + 1 < GRID_COLUMNS; j++) set_segment(GRID_COLUMNS * i + j, i, j, i, j + 1);
        set_segment(GRID_COLUMNS * i + GRID_COLUMNS - 1, i, GRID_COLUMNS - 1, i, GRID_COLUMNS - 1);
    }
    // Down each column, closed by a point segment on the last row.
    for (int32_t i = 1; i < GRID_ROWS; i++)
        for (int32_t j = 0; j < GRID_COLUMNS; j++) set_segment(GRID_COLUMNS * (GRID_ROWS - 1 + i) + j, i - 1, j, i, j);
    for (int32_t j = 0; j < GRID_COLUMNS; j++)
        set_segment(GRID_COLUMNS * (2 * GRID_ROWS - 1) + j, GRID_ROWS - 1, j, GRID_ROWS - 1, j);
}

void height_field_draw()
{
    if (!height_mesh || !height_view || !height_view->segments || height_view->segments->count != GRID_SEGMENTS)
        return;
    obj2d_copy_state(height_mesh, height_view);
    // The colours flow on by 10 ramp entries a frame; the frame count is
    // reduced first, so the index stays the residue however long the demo runs.
    const int32_t flow = static_cast<int32_t>(10 * (scene_frame_count() % 1536));
    for (int32_t k = 0; k < GRID_SEGMENTS; k++) {
        const int32_t index = (flow + 16 * (k / 128) + 16 * (k % 64)) % 1536;
        segment(height_view, k)->a->colour = static_cast<uint32_t>(sample_get(rainbow_ramp, index));
    }
    // Mirrored left to right and moved so columns 43 .. 63 land on x = 254 .. 134.
    height_view->angle = 0;
    height_view->scale->x = -1;
    height_view->scale->y = 1;
    height_view->position->x = (GRID_COLUMNS + GRID_ROWS) * GRID_STEP_X / 2 + DEMO_WIDTH / 2;
    height_view->position->y = DEMO_HEIGHT / 2 - GRID_ROWS * GRID_STEP_Y / 2;
    obj2d_draw(height_view, work_image);
}


Frames scene_height_field()
{
    co_await demo_fade_out();
    demo_set_look(0x080808, 0, 1);
    height_field_reset();
    if (logo_fly) logo_fly->colour = imgfx_light_rgb(static_cast<uint32_t>(rand()));
    display_settings.background = 0xFFFFFF;
    current_title = "HEIGHT FIELD";
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
        height_field_draw();
        height_field_update();
        demo_draw_fps();
        logofly_step(logo_fly);
        logofly_draw(logo_fly);
        demo_draw_title();
    }
}

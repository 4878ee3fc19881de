// HEIGHT FIELD: a 64 x 64 wire grid whose rows are lifted by two travelling
// sine waves, coloured by a rainbow flowing across it, on white, mirrored so
// the visible part fills the right half of the picture; the group word
// bounces along the bottom.
#include <cstdlib>

#include "audio/sample.h"
#include "driver/demo.h"
#include "driver/overlay.h"
#include "effects/sine.h"
#include "vector/logofly.h"
#include "vector/obj2d.h"

constexpr int32_t GRID_COLUMNS = 64;
constexpr int32_t GRID_ROWS = 64;
constexpr int32_t GRID_STEP_X = 6;
constexpr int32_t GRID_STEP_Y = 6;

constexpr int32_t GRID_SEGMENTS = 2 * GRID_ROWS * GRID_COLUMNS;

// The scene's state and steps are program-wide so the tests can reach them.
Obj2D* height_mesh = nullptr;
Obj2D* height_view = nullptr;
int32_t grid_x[GRID_ROWS][GRID_COLUMNS];
int32_t grid_y[GRID_ROWS][GRID_COLUMNS];

namespace {

// Row wave and column wave: phase, speed, amplitude and step along the grid.
int32_t pa, sa, aa, ka;
int32_t pb, sb, ab, kb;

Seg2D* segment(const Obj2D* object, int32_t k) { return static_cast<Seg2D*>(list_get(object->segments, k)); }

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
    pa = rand() & 1023;
    sa = (rand() & 15) + 3;
    aa = (rand() & 15) + 12;
    ka = (rand() & 31) + 24;
    pb = rand() & 1023;
    sb = (rand() & 31) + 3;
    ab = (rand() & 15) + 12;
    kb = (rand() & 31) + 24;
}

void height_field_update()
{
    for (int32_t i = 0; i < GRID_ROWS; i++) {
        const int32_t t = SINE_TABLE[(pa + i * ka) & SINE_MASK] * aa;
        for (int32_t j = 0; j < GRID_COLUMNS; j++) {
            grid_x[i][j] = GRID_STEP_X * j;
            grid_y[i][j] = GRID_STEP_Y * i + ((SINE_TABLE[(pb + j * kb) & SINE_MASK] * ab + t) >> 15);
        }
    }
    pa = (pa + sa) & 1023;
    pb = (pb + sb) & 1023;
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
    const int32_t n = frame_clock ? frame_clock->frame_count : 0;
    for (int32_t k = 0; k < GRID_SEGMENTS; k++) {
        const int32_t index = (10 * n + 16 * (k / 128) + 16 * (k % 64)) % 1536;
        segment(height_view, k)->a->colour = static_cast<uint32_t>(sample_get(rainbow_ramp, index < 0 ? index + 1536 : index));
    }
    // Mirrored left to right and moved so columns 43 .. 63 land on x = 254 .. 134.
    height_view->angle = 0;
    height_view->scale->x = -1;
    height_view->scale->y = 1;
    height_view->position->x = (GRID_COLUMNS + GRID_ROWS) * GRID_STEP_X / 2 + DEMO_WIDTH / 2;
    height_view->position->y = DEMO_HEIGHT / 2 - GRID_ROWS * GRID_STEP_Y / 2;
    obj2d_draw(height_view, work_image);
}

void scene_height_field()
{
    demo_fade_out();
    demo_set_look(0x080808, 0, 1);
    height_field_reset();
    if (logo_fly) logo_fly->colour = (static_cast<uint32_t>(rand()) & 0x7F7F7Fu) + 0x808080u;
    display_settings.background = 0xFFFFFF;
    current_title = "HEIGHT FIELD";
    for (int32_t frame = 0; frame < 501; frame++) {
        fps_frame_start(frame_clock);
        height_field_draw();
        height_field_update();
        demo_draw_fps();
        logofly_step(logo_fly);
        logofly_draw(logo_fly);
        demo_draw_title();
        if (demo_close_frame()) break;
    }
}

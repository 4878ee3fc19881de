// HEIGHT FIELD: the scene's grid and its steps, exposed for the tests. The
// scene itself is reached through its entry point.
#pragma once

#include <cstdint>

struct Obj2D;

constexpr int32_t GRID_COLUMNS = 64;
constexpr int32_t GRID_ROWS = 64;
constexpr int32_t GRID_STEP_X = 6;   // pixels between neighbouring grid points
constexpr int32_t GRID_STEP_Y = 6;

extern Obj2D* height_mesh;   // 2 x 64 x 64 segments, rewritten every frame
extern Obj2D* height_view;   // what is drawn: the mesh, coloured and placed
// The points of the current frame, row i and column j.
extern int32_t grid_x[GRID_ROWS][GRID_COLUMNS];
extern int32_t grid_y[GRID_ROWS][GRID_COLUMNS];

// Makes the mesh on the first call; draws new waves every call.
void height_field_reset();
// Moves the grid on by one frame and writes it into the mesh.
void height_field_update();
// Colours the view by the frame count and draws it into work_image.
void height_field_draw();

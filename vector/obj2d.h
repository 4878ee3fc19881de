// OBJ2D: a drawable object made of segments, with a position, a scale and a
// rotation, and the reader of the 2D object text format (obj2d_text.cpp).
//
// The points list holds the very Vec2D records that are the segments'
// endpoints, two per segment, so editing a point edits its segment. Drawing
// transforms a copy of each segment and leaves the object untouched.
// Collision tests, in-place transforms and the other drawing targets are
// left out: nothing here needs them.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "base/list.h"
#include "image/img.h"
#include "vector/seg2d.h"
#include "vector/vec2d.h"

struct Obj2D {
    char* name;         // texts from the object text, or null
    char* version;
    char* author;
    char* type;
    Vec2D* position;    // owned; added when drawing
    Vec2D* size;        // owned; (16, 16), carried along but never drawn
    Vec2D* scale;       // owned; per-axis factor applied when drawing
    int32_t angle;      // 1024ths of a turn, applied when drawing
    uint32_t colour;    // last colour given to the whole object
    int32_t farthest;   // index in points of the point farthest from the origin, -1 if none
    List* points;       // Vec2D*, a then b of every segment, in segment order
    List* segments;     // Seg2D*, owned, in the order added
    uint8_t owns_texts; // 0 once obj2d_copy_state made the texts another object's
};

extern Diagnostics obj2d_diagnostics;   // "OBJ2D error"

Obj2D* obj2d_new();
void obj2d_free(Obj2D** object);
// Frees every object of a list made by obj2d_parse_text, then the list.
void obj2d_free_list(List** objects);
void obj2d_add_segment(Obj2D* object, Seg2D* segment);   // takes the segment over
Obj2D* obj2d_clone(const Obj2D* object);
void obj2d_copy_state(const Obj2D* source, Obj2D* destination);
void obj2d_set_colour(Obj2D* object, uint32_t colour);
void obj2d_bake_position(Obj2D* object);
void obj2d_update_farthest(Obj2D* object);   // over all points
void obj2d_draw(const Obj2D* object, Image* image);
// Reads the object text (NUL-terminated) into a list of objects, one entry
// per closing brace; entries may be null. Null only for a null text.
List* obj2d_parse_text(const char* text);

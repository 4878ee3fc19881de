/*
 * Builds, copies and draws line objects whose two lists share storage: each segment added also
 * puts its two endpoints in the points list, so code working on points alone changes what is
 * drawn. The segments own those endpoints. Copying needs equal point counts, and so cloning first
 * builds blank segments and then fills them. Drawing reads the stored points and never changes
 * them, while baking the position does.
 */
#include "vector/obj2d.h"

#include <cstdlib>

#include "image/draw.h"

Diagnostics obj2d_diagnostics = {"OBJ2D error", false};

// Covers only the two lists, so a function that needs position or scale has to test them itself,
// as obj2d_draw does. Failure is already reported here and callers just return.
static bool obj2d_usable(const Obj2D* object)
{
    if (object && object->points && object->segments) return true;
    diag_report(obj2d_diagnostics);
    return false;
}

static Vec2D* obj2d_point(const Obj2D* object, int32_t index)
{
    return static_cast<Vec2D*>(object->points->items[index]);
}

static Seg2D* obj2d_segment(const Obj2D* object, int32_t index)
{
    return static_cast<Seg2D*>(object->segments->items[index]);
}

Obj2D* obj2d_new()
{
    Obj2D* object = static_cast<Obj2D*>(std::calloc(1, sizeof(Obj2D)));
    if (object) {
        object->position = vec2d_new();
        object->size = vec2d_new();
        object->scale = vec2d_new();
        object->points = list_new();
        object->segments = list_new();
        // -1 means no farthest point yet; the first segment added replaces it.
        object->farthest = -1;
        object->owns_texts = 1;
    }
    if (!object || !object->position || !object->size || !object->scale || !object->points ||
        !object->segments) {
        obj2d_free(&object);
        diag_report(obj2d_diagnostics);
        return nullptr;
    }
    // After calloc a scale left at 0 would collapse every drawing to one dot.
    object->size->x = object->size->y = 16;
    object->scale->x = object->scale->y = 1;
    return object;
}

// Also cleans up a half-built object from obj2d_new, where any member may still be null. Borrowed
// texts are left to their owner.
void obj2d_free(Obj2D** object)
{
    if (!object || !*object) return;
    Obj2D* o = *object;
    if (o->owns_texts) {
        std::free(o->name);
        std::free(o->version);
        std::free(o->author);
        std::free(o->type);
    }
    vec2d_free(&o->position);
    vec2d_free(&o->size);
    vec2d_free(&o->scale);
    // The points are the segments' endpoints and go with them.
    if (o->segments) {
        for (int32_t i = 0; i < o->segments->count; i++) {
            Seg2D* segment = obj2d_segment(o, i);
            seg2d_free(&segment);
        }
    }
    list_destroy(&o->segments);
    list_destroy(&o->points);
    std::free(o);
    *object = nullptr;
}

void obj2d_free_list(List** objects)
{
    if (!objects || !*objects) return;
    for (int32_t i = 0; i < (*objects)->count; i++) {
        Obj2D* object = static_cast<Obj2D*>((*objects)->items[i]);
        // Null entries, which a stray closing brace produces, are passed over by obj2d_free.
        obj2d_free(&object);
    }
    list_destroy(objects);
}

void obj2d_add_segment(Obj2D* object, Seg2D* segment)
{
    const bool usable = obj2d_usable(object);
    if (!usable || !segment || !segment->a || !segment->b) {
        // obj2d_usable has already reported an unusable object; this reports only a bad segment,
        // so each failure is reported once.
        if (usable) diag_report(obj2d_diagnostics);
        seg2d_free(&segment);   // dropped
        return;
    }
    list_push(object->segments, segment);
    list_push(object->points, segment->a);
    // The new count less one is the index of b. Only b competes with the current farthest point
    // here, and a tie keeps the older index.
    const int32_t i = list_push(object->points, segment->b) - 1;
    const int32_t f = object->farthest;
    if (f < 0 || f >= object->points->count ||
        vec2d_length2(obj2d_point(object, f)) < vec2d_length2(obj2d_point(object, i)))
        object->farthest = i;
}

Obj2D* obj2d_clone(const Obj2D* object)
{
    if (!obj2d_usable(object)) return nullptr;
    Obj2D* clone = obj2d_new();
    if (!clone) return nullptr;
    // Each blank segment adds two points, giving the equal counts obj2d_copy_state insists on.
    for (int32_t i = 0; i < object->segments->count; i++) obj2d_add_segment(clone, seg2d_new());
    obj2d_copy_state(object, clone);
    return clone;
}

// After this the destination borrows the source's texts, so whichever object owns them must
// outlive it. Differing point counts leave the destination untouched, without a report.
void obj2d_copy_state(const Obj2D* source, Obj2D* destination)
{
    if (!obj2d_usable(source) || !obj2d_usable(destination)) return;
    if (source->points->count != destination->points->count) return;
    for (int32_t i = 0; i < source->points->count; i++)
        vec2d_copy(obj2d_point(source, i), obj2d_point(destination, i));
    vec2d_copy(source->position, destination->position);
    vec2d_copy(source->size, destination->size);
    vec2d_copy(source->scale, destination->scale);
    destination->angle = source->angle;
    destination->colour = source->colour;
    destination->farthest = source->farthest;
    // Copying an object onto itself must stop here, or its own texts would be freed and then kept.
    if (destination == source) return;
    if (destination->owns_texts) {
        std::free(destination->name);
        std::free(destination->version);
        std::free(destination->author);
        std::free(destination->type);
    }
    destination->name = source->name;
    destination->version = source->version;
    destination->author = source->author;
    destination->type = source->type;
    destination->owns_texts = 0;
}

void obj2d_set_colour(Obj2D* object, uint32_t colour)
{
    if (!obj2d_usable(object)) return;
    object->colour = colour;
    // Drawing takes its colour from the points, not from the object's own field.
    for (int32_t i = 0; i < object->points->count; i++) obj2d_point(object, i)->colour = colour;
}

// Position keeps its value afterwards: with position x 10, a point at 5 becomes 15 and is drawn at
// 25 unless the caller zeroes position.
void obj2d_bake_position(Obj2D* object)
{
    if (!obj2d_usable(object)) return;
    for (int32_t i = 0; i < object->segments->count; i++)
        seg2d_translate(obj2d_segment(object, i), object->position);
}

void obj2d_update_farthest(Obj2D* object)
{
    if (!obj2d_usable(object)) return;
    object->farthest = -1;
    // Starting below zero lets a point at the origin, squared length 0, still be chosen.
    int64_t best = -1;
    for (int32_t i = 0; i < object->points->count; i++) {
        const int64_t length2 = vec2d_length2(obj2d_point(object, i));
        if (length2 > best) {
            best = length2;
            object->farthest = i;
        }
    }
}

void obj2d_draw(const Obj2D* object, Image* image)
{
    if (!obj2d_usable(object)) return;
    if (!object->position || !object->scale || !image) return diag_report(obj2d_diagnostics);
    // Each segment is copied, scaled, turned and moved as seg2d_copy,
    // seg2d_scale, seg2d_rotate and seg2d_translate do, on the stack: a
    // glyph draw allocates nothing. A segment without its points is
    // refused as seg2d_copy refuses it, and the copy before it is drawn again.
    const Vec2D scale = *object->scale, position = *object->position;
    const int32_t angle = object->angle;
    Vec2D a = {};
    Vec2D b = {};
    // Runs backwards, so the segments added first are drawn last and end up on top.
    for (int32_t i = object->segments->count - 1; i >= 0; i--) {
        const Seg2D* segment = obj2d_segment(object, i);
        if (segment && segment->a && segment->b) {
            a = *segment->a;
            b = *segment->b;
        } else {
            diag_report(seg2d_diagnostics);
        }
        // Scaling and turning come before moving, so both act about the object's own origin: at
        // angle 0, x 3 with scale 2 and position 10 gives 16, not 26.
        vec2d_mul_by(a, scale);
        vec2d_mul_by(b, scale);
        vec2d_turn(a, angle);
        vec2d_turn(b, angle);
        vec2d_add_to(position, a);
        vec2d_add_to(position, b);
        img_line(image, a.x, a.y, b.x, b.y, a.colour);
    }
}

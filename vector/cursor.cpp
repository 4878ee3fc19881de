/*
 * Keeps a wrapping index into a text that belongs to the caller. Initialising sets the text,
 * length and step and rewinds to 0; advancing moves by the step, and save and restore bracket a
 * temporary walk with one remembered position.
 */
#include "vector/cursor.h"

#include <cstdlib>

Diagnostics cursor_diagnostics = {"CURSOR Error.", false};

Cursor* cursor_new()
{
    Cursor* cursor = static_cast<Cursor*>(std::calloc(1, sizeof(Cursor)));
    if (!cursor) {
        diag_report(cursor_diagnostics);
        return nullptr;
    }
    cursor_init(cursor, "QUON", 4, 1);
    return cursor;
}

void cursor_free(Cursor** cursor)
{
    if (!cursor) return;
    std::free(*cursor);
    *cursor = nullptr;
}

void cursor_init(Cursor* cursor, const char* text, int32_t length, int32_t step)
{
    if (!cursor) return diag_report(cursor_diagnostics);
    // Only the pointer is kept, so the text must outlive its use here. The length is taken as
    // given, and saved is not reset: save again before restoring on a new text.
    cursor->text = text;
    cursor->length = length;
    cursor->step = step;
    cursor->position = 0;
}

void cursor_advance(Cursor* cursor)
{
    if (!cursor) return diag_report(cursor_diagnostics);
    // An empty text has no position to walk to.
    if (cursor->length <= 0) {
        cursor->position = 0;
        return diag_report(cursor_diagnostics);
    }
    // The sum is taken in 64 bits because position + step may not fit in 32. The remainder keeps
    // the sign of the sum: from 0 with step -3 and length 10 it is -3, which the next line turns
    // into 7.
    int64_t position = (static_cast<int64_t>(cursor->position) + cursor->step) % cursor->length;
    if (position < 0) position += cursor->length;
    cursor->position = static_cast<int32_t>(position);
}

void cursor_save(Cursor* cursor)
{
    if (!cursor) return diag_report(cursor_diagnostics);
    cursor->saved = cursor->position;
}

void cursor_restore(Cursor* cursor)
{
    if (!cursor) return diag_report(cursor_diagnostics);
    cursor->position = cursor->saved;
}

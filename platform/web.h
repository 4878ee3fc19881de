// WEB: the browser's side of the platform, in the browser build only.
//
// The demo is one thread with blocking frame loops; built with ASYNCIFY,
// these calls unwind it to the page and come back, so the page's events,
// painting and audio go on while a scene runs. Every wait of the demo goes
// through them: the display after each frame, the frame clock's sleeper, the
// pause loop and the sound's wait for room.
//
// The page (web/shell.html) holds the canvas and the status line; its
// scripts (web/*.js) are the other half of these units.
#pragma once

#include <cstdint>

// One turn of the page, back at once: a MessageChannel message, which the
// browser does not clamp as it clamps timers (about 900 turns a second
// against 180 for a zero timeout).
void web_yield();
// About `microseconds` (at least one turn of the page), the page running meanwhile.
void web_sleep(int32_t microseconds);
// One line on the page's status line (empty: none).
void web_say(const char* line);

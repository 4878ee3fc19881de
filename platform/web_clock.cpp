// The browser's waits: a turn of the page through a MessageChannel message,
// and sleeps through the page's timers.
#include <emscripten.h>

#include "platform/web.h"

namespace {

EM_ASYNC_JS(void, page_turn, (), {
    await new Promise(resolve => Module.quonTurn(resolve));
});

EM_ASYNC_JS(void, page_sleep, (int milliseconds), {
    await new Promise(resolve => setTimeout(resolve, milliseconds));
});

EM_JS(void, page_say, (const char* line), {
    Module.quonSay(UTF8ToString(line));
});

}  // namespace

void web_yield() { page_turn(); }

void web_sleep(int32_t microseconds)
{
    // Timers below a millisecond round to the browser's own minimum anyway.
    if (microseconds < 1000)
        page_turn();
    else
        page_sleep(microseconds / 1000);
}

void web_say(const char* line) { page_say(line); }

#include "audio/websnd.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifdef __EMSCRIPTEN__

struct WebSound {
    int32_t block;
    int64_t written;   // blocks handed over, taken or dropped: the stream's block number
};

namespace {

constexpr int32_t QUEUED_BLOCKS = 4;   // about 100 ms ahead of the speaker
constexpr int32_t ROOM_POLL_MS = 2;

// 0: no Web Audio; 1: audio not running yet (no gesture, or the worklet
// still loading); 2: running.
EM_JS(int, page_audio_open, (), { return Module.quonAudioOpen(); });
EM_JS(int, page_audio_state, (), { return Module.quonAudioState(); });
EM_JS(int, page_audio_queued, (), { return Module.quonAudioQueued(); });
EM_JS(void, page_audio_send, (const int16_t* samples, int count, double index), {
    Module.quonAudioSend(HEAP16.slice(samples >> 1, (samples >> 1) + count), index);
});
EM_JS(void, page_audio_close, (), { Module.quonAudioClose(); });
EM_JS(double, page_now_ms, (), { return performance.now(); });
// The page runs while the demo waits for room.
EM_ASYNC_JS(void, page_sleep_ms, (int milliseconds), {
    await new Promise(resolve => setTimeout(resolve, milliseconds));
});

}  // namespace

bool websnd_built_in() { return true; }

WebSound* websnd_open(int32_t block)
{
    if (!page_audio_open()) return nullptr;
    WebSound* sound = static_cast<WebSound*>(std::calloc(1, sizeof(WebSound)));
    if (sound) sound->block = block;
    return sound;
}

int32_t websnd_write(WebSound* sound, const int16_t* samples, int32_t count, int32_t wait_ms)
{
    if (!sound || count <= 0) return 0;
    const double index = static_cast<double>(sound->written++);
    if (page_audio_state() != 2) return 0;
    const double give_up = page_now_ms() + wait_ms;
    while (page_audio_queued() >= QUEUED_BLOCKS) {
        if (page_now_ms() >= give_up) return 0;
        page_sleep_ms(ROOM_POLL_MS);
    }
    page_audio_send(samples, count, index);
    return count;
}

void websnd_close(WebSound** sound)
{
    if (!sound || !*sound) return;
    page_audio_close();
    std::free(*sound);
    *sound = nullptr;
}

#else

struct WebSound {};

bool websnd_built_in() { return false; }
WebSound* websnd_open(int32_t) { return nullptr; }
int32_t websnd_write(WebSound*, const int16_t*, int32_t, int32_t) { return 0; }
void websnd_close(WebSound** sound)
{
    if (sound) *sound = nullptr;
}

#endif

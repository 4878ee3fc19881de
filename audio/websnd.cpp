// The Web Audio output, in the browser build: an AudioWorklet at 44100 Hz,
// mono, fed with the device's blocks through its message port (the page's
// half is web/audio.js, the worklet web/worklet.js). The worklet plays them
// from a queue and says each time it has played one; the page calls the
// next step once it holds fewer than four (about 100 ms, as ALSA's buffer),
// at most the stall limit later, so the browser's audio clock paces the
// demo as a sound card does. Browsers keep a page's audio suspended until
// its first click, tap or key: until then (and whenever the context is not
// running: interrupted, closed, the worklet still loading) the front's
// clock takes the blocks at a card's pace, as it takes silence's.
#include <emscripten.h>

#include "audio/xsnd_output.h"

namespace {

constexpr int32_t QUEUED_BLOCKS = 4;

double stream_blocks = 0;   // blocks handed to the output, played or dropped: the stream's block number

// 0: no Web Audio; 1: the page's audio exists.
EM_JS(int, page_audio_open, (), { return Module.quonAudioOpen(); });
// 0: closed (gone); 1: not playing yet (suspended, or the worklet loading); 2: playing.
EM_JS(int, page_audio_state, (), { return Module.quonAudioState(); });
// Whether the worklet holds fewer than `limit` blocks.
EM_JS(int, page_audio_room, (int limit), { return Module.quonAudioHasRoom(limit) ? 1 : 0; });
EM_JS(void, page_audio_send, (const int16_t* samples, int count, double index), {
    Module.quonAudioSend(HEAP16.slice(samples >> 1, (samples >> 1) + count), index);
});
EM_JS(void, page_audio_close, (), { Module.quonAudioClose(); });

int32_t web_write(SoundDevice* device, const int16_t* samples, int32_t count)
{
    const double index = stream_blocks++;
    if (page_audio_state() != 2) {   // nothing plays: the front's clock keeps the pace
        device->stalled = 0;
        return 0;
    }
    if (!page_audio_room(QUEUED_BLOCKS)) {
        device->stalled = 1;
        return 0;
    }
    device->stalled = 0;
    page_audio_send(samples, count, index);
    return count;
}

void web_close(SoundDevice*) { page_audio_close(); }

}  // namespace

const SoundOutput XSND_WEB_OUTPUT = {"web audio", web_write, nullptr, nullptr, web_close};

SoundDevice* xsnd_open_device(bool, bool, const char*)
{
    SoundDevice* device = xsnd_new_record(&XSND_WEB_OUTPUT);
    if (!device) return nullptr;
    device->path = "Web Audio";
    if (page_audio_open()) xsnd_configure(device);
    return device;
}

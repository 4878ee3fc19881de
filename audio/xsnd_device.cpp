// The native build's devices, in the order a way asks for them: /dev/dsp,
// then ALSA where /dev/dsp does not play. The browser build has its own
// (websnd.cpp).
#include "audio/xsnd.h"

SoundDevice* xsnd_open_device(bool oss, bool alsa, const char* alsa_name)
{
    if (!oss) return xsnd_open_alsa(alsa_name);
    SoundDevice* device = xsnd_open(alsa ? "trying ALSA" : "running silent");
    if (alsa && device && !xsnd_has_output(device)) {
        xsnd_close(&device);
        device = xsnd_open_alsa(alsa_name);
    }
    return device;
}

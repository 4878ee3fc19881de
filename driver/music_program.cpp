// The demo's music program.
//
// Placeholder: the instrument synthesis and the per-frame music steps arrive
// with the audio modules; until then the demo is silent.
#include "driver/demo.h"

void demo_music_tick() {}
void demo_music_vary() {}

#include "image/imgfx.h"

Diagnostics imgfx_diagnostics = {"IMGFX error", false};

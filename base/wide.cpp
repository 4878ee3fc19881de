#include "base/wide.h"

namespace {
int32_t in_use = -1;   // not yet chosen
}

WideBuild wide_best_build()
{
#if defined(WIDE_X86)
    __builtin_cpu_init();   // may run before the constructors
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2"))
        return WideBuild::avx512;
    if (__builtin_cpu_supports("avx2")) return WideBuild::avx2;
#endif
    return WideBuild::plain;
}

WideBuild wide_build()
{
    if (in_use < 0) in_use = static_cast<int32_t>(wide_best_build());
    return static_cast<WideBuild>(in_use);
}

bool wide_force_build(WideBuild build)
{
    if (static_cast<int32_t>(build) < 0 || build > wide_best_build()) return false;
    in_use = static_cast<int32_t>(build);
    return true;
}

const char* wide_build_name(WideBuild build)
{
    switch (build) {
    case WideBuild::avx512: return "AVX-512";
    case WideBuild::avx2: return "AVX2";
    default: return "plain";
    }
}

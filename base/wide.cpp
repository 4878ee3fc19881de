/*
 * Settles which vector build the wide tables use and keeps its index in wide_chosen. The first
 * wide_index() finds -1 there and enters wide_choose(), which hands QUON_SIMD to wide_build_for()
 * and prints any note it gets back on stderr. Code here stores a build in wide_chosen only after
 * wide_runs() accepts it, with plain as the last resort.
 */
#include "base/wide.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t wide_chosen = -1;

namespace {

// Indexed by the enum's values, and wide_parse_build casts an index back, so the order must follow
// WideBuild.
constexpr const char* NAMES[WIDE_BUILD_COUNT] = {"plain", "avx2", "avx512", "wasm", "avx512_simde"};

}  // namespace

bool wide_runs(WideBuild build)
{
    switch (build) {
    case WideBuild::plain: return true;
#if defined(WIDE_X86)
    case WideBuild::avx2:
        __builtin_cpu_init();   // may run before the constructors
        return __builtin_cpu_supports("avx2");
    case WideBuild::avx512:
        __builtin_cpu_init();
        // The build's functions are compiled with all four features enabled, so one missing
        // feature rules it out.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#endif
#if defined(WIDE_X86) && defined(QUON_WIDE_SIMDE)
    case WideBuild::avx512_simde:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#endif
#if defined(__wasm_simd128__)
    case WideBuild::wasm: return true;
#endif
    // Builds not compiled in end here, as does any value outside the enum.
    default: return false;
    }
}

WideBuild wide_best_build()
{
    // The SIMDe build emulates a wider one: never the best.
    for (int32_t b = static_cast<int32_t>(WideBuild::wasm); b > 0; b--)
        if (wide_runs(static_cast<WideBuild>(b))) return static_cast<WideBuild>(b);
    return WideBuild::plain;
}

const char* wide_build_name(WideBuild build)
{
    const int32_t b = static_cast<int32_t>(build);
    return b >= 0 && b < WIDE_BUILD_COUNT ? NAMES[b] : "unknown";
}

bool wide_parse_build(const char* name, WideBuild* build)
{
    // A null name ends the loop before strcmp, and *build stays untouched on failure.
    for (int32_t b = 0; name && b < WIDE_BUILD_COUNT; b++)
        if (std::strcmp(name, NAMES[b]) == 0) {
            *build = static_cast<WideBuild>(b);
            return true;
        }
    return false;
}

WideBuild wide_build_for(const char* requested, const char** note)
{
    // Static because *note points at it after the return; the next rejected request overwrites it.
    static char line[160];
    *note = "";
    const WideBuild best = wide_best_build();
    if (!requested) return best;
    WideBuild asked = WideBuild::plain;
    if (!wide_parse_build(requested, &asked))
        std::snprintf(line, sizeof line, "QUON_SIMD=%.40s is not one of plain, avx2, avx512; using %s", requested,
                      wide_build_name(best));
    else if (!wide_runs(asked))
        std::snprintf(line, sizeof line, "QUON_SIMD=%s: this processor does not run it; using %s", requested,
                      wide_build_name(best));
    else
        return asked;
    *note = line;
    return best;
}

int32_t wide_choose()
{
    const char* note = "";
    const WideBuild build = wide_build_for(std::getenv("QUON_SIMD"), &note);
    if (*note) std::fprintf(stderr, "quondemo: %s\n", note);
    wide_chosen = static_cast<int32_t>(build);
    return wide_chosen;
}

WideBuild wide_build() { return static_cast<WideBuild>(wide_index()); }

bool wide_force_build(WideBuild build)
{
    if (!wide_runs(build)) return false;
    wide_chosen = static_cast<int32_t>(build);
    return true;
}

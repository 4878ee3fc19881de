/*
 * Prints refusals for switched-on modules; a null detail prints as an empty line.
 */
#include "base/diag.h"

#include <cstdio>

void diag_report(const Diagnostics& diag)
{
    if (diag.enabled) std::printf("%s\n", diag.text);
}

void diag_report(const Diagnostics& diag, const char* detail)
{
    if (diag.enabled) std::printf("%s\n%s\n", diag.text, detail ? detail : "");
}

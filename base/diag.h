// DIAG: the one refusal mechanism every module shares.
//
// Each module owns one Diagnostics record holding its fixed error line and
// its switch. Refusals funnel through diag_report(), which prints the line on
// standard output only while the switch is on. All switches start off, so a
// normal run stays quiet.
#pragma once

struct Diagnostics {
    const char* text;   // the module's exact error line, without the newline
    bool enabled;       // the module's diagnostics switch
};

// Prints "<text>\n" when the switch is on.
void diag_report(const Diagnostics& diag);
// Prints "<text>\n<detail>\n" when the switch is on (modules that name the
// failing step on a second line).
void diag_report(const Diagnostics& diag, const char* detail);

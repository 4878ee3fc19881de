// Test helper: turns a module's diagnostics switch on for one scope and
// collects what the module printed on standard output.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/diag.h"

class DiagCapture {
public:
    explicit DiagCapture(Diagnostics& diag) : diag_(diag), was_(diag.enabled)
    {
        diag_.enabled = true;
        testing::internal::CaptureStdout();
    }
    ~DiagCapture()
    {
        if (!taken_) testing::internal::GetCapturedStdout();
        diag_.enabled = was_;
    }
    // What was printed since the capture began; ends the capture.
    std::string output()
    {
        taken_ = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    Diagnostics& diag_;
    bool was_;
    bool taken_ = false;
};

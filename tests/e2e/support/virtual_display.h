#pragma once
// A virtual X display for the tests that need the web engine: an Xvfb server on a free display
// number, started at the first use in a test process and ended with that process. Where none
// can start, a test skips with the reason; with PELLORY_ENGINE_TESTS=required (CI) it fails.
// Under ctest a test gets the display only when it holds a slot of the resource "engine"
// (cmake/engine_tests.cmake names those tests); otherwise it fails, whatever is required.

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace e2e {

struct VirtualDisplay {
    std::optional<std::string> name;  // ":N" when the server runs
    std::string reason;               // why it does not
    bool counted = true;              // false: ctest runs the test without an engine slot
};

const VirtualDisplay& virtual_display();
bool engine_tests_required();

}  // namespace e2e

// In a test body: the display's name, or the test ends here (skipped, or failed where required).
#define PELLORY_VIRTUAL_DISPLAY(var)                                                       \
    const auto& var##_display = ::e2e::virtual_display();                                  \
    if (!var##_display.name) {                                                             \
        if (::e2e::engine_tests_required() || !var##_display.counted)                      \
            FAIL() << "no virtual display: " << var##_display.reason;                      \
        GTEST_SKIP() << "no virtual display for the web engine: " << var##_display.reason; \
    }                                                                                      \
    const std::string var = *var##_display.name

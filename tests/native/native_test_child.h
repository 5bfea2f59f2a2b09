#pragma once
// Runs a step in a child process of its own, for what happens once per process (the method
// exchanges and their failure records): the child starts fresh, so its once-guards are unspent.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/macos/testing/testing_system_log.h"

namespace native_test {

// In a child process: runs `step`, which answers an empty text when what it checked held (else
// what went wrong); then the system log must hold exactly `expected`. The child tells the test
// what it found on standard error, which the test shows when the child fails.
inline void expect_in_child(const std::function<std::string()>& step, const std::vector<std::string>& expected) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string problem = step();
            auto log = macos::testing::take_system_log();
            if (log != expected) problem += "the system log differs";
            std::fprintf(stderr, "%s\n", problem.c_str());
            for (const auto& line : log) std::fprintf(stderr, "logged: %s\n", line.c_str());
            std::fflush(stderr);
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace native_test

#pragma once
// Test hooks that make a platform message raise an exception. Production code never includes
// this header.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/testing/testing_objc.h"

namespace macos::testing {

// The next message with this selector raises the exception (which may be nil) before it does
// anything.
inline void raise_on_next_message(std::string_view selector, NSExceptionRef exception) {
    objc::testing::on_next_message(selector, [exception] { raise_exception(exception); });
}

// An exception of the given name and reason with a two-frame stack trace.
inline NSExceptionRef make_exception(std::string name, std::string reason) {
    return std::make_shared<NSException>(
        NSException{std::move(name), std::move(reason), {"0 frame-zero", "1 frame-one"}});
}

}  // namespace macos::testing

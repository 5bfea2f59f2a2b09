#pragma once
// Test hooks of the object runtime. Production code never includes this header.

#include <functional>
#include <string_view>

#include "platform/macos/objc/objc_runtime.h"

namespace objc::testing {

// Runs the action once, the next time a message with this selector is sent (through the runtime
// or by a stand-in method that stands for it), before its implementation: an action that throws
// makes that message raise. A later call replaces an action that has not run yet.
void on_next_message(std::string_view selector, std::function<void()> action);

// Removes the class's own method (not an inherited one), as on a system that lacks it; the
// removed method is copied to `removed` when given. False when the class has no own method.
bool class_removeMethod(Class* cls, SEL name, Method* removed = nullptr);

// Takes the method away from the class for the scope's lifetime and puts it back after.
class MethodRemoved {
public:
    MethodRemoved(Class* cls, SEL name) : cls_(cls), present_(class_removeMethod(cls, name, &method_)) {}
    ~MethodRemoved() {
        if (present_) class_addMethod(cls_, method_.name, method_.implementation, method_.types);
    }
    MethodRemoved(const MethodRemoved&) = delete;
    MethodRemoved& operator=(const MethodRemoved&) = delete;
    bool was_present() const { return present_; }

private:
    Class* cls_;
    Method method_;
    bool present_;
};

}  // namespace objc::testing

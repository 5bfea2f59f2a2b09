/*
 * Registers the number class with the object runtime, creates numbers through it, and keeps the
 * system log. A number starts as a runtime instance of the registered class and then gets its
 * value, so registration has to come before the first number. Log lines go both to an in-memory
 * list, which take_system_log empties, and to standard error.
 */
#include "platform/macos/foundation/foundation_objects.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/macos/desktop/system_log_control.h"
#include "support/stderr_sink.h"

namespace macos {

objc::Object* make_number_instance(objc::Class* cls) { return new NSNumber(cls); }

namespace detail {
void register_foundation_classes() {
    using namespace objc;
    Class* number = objc_allocateClassPair(objc_getClass("NSObject"), "NSNumber");
    class_setInstanceFactory(number, &make_number_instance);
    objc_registerClassPair(number);
}
}  // namespace detail

objc::Class* NSNumber::class_object() { return objc::objc_getClass("NSNumber"); }

objc::Strong<NSNumber> NSNumber::numberWithInteger(NSInteger value) {
    auto n = objc::Strong<NSNumber>::adopt(objc::cast<NSNumber>(objc::class_createInstance(class_object())));
    n->value_ = value;
    return n;
}

objc::Strong<NSNumber> NSNumber::numberWithBool(bool value) { return numberWithInteger(value ? 1 : 0); }

namespace {
struct SystemLog {
    std::mutex mu;
    std::vector<std::string> lines;
};
SystemLog& system_log() {
    static auto* log = new SystemLog();
    return *log;
}
}  // namespace

void NSLog(std::string_view line) {
    {
        auto& log = system_log();
        std::lock_guard lock(log.mu);
        log.lines.emplace_back(line);
    }
    // The list's lock is already released here, so a slow write to standard error does not hold up
    // threads that need the list.
    std::string text(line);
    text.push_back('\n');
    support::StderrSink::standard_error().write_line(text);
}

namespace internal {
std::vector<std::string> take_system_log() {
    auto& log = system_log();
    std::lock_guard lock(log.mu);
    return std::exchange(log.lines, {});
}
}  // namespace internal

}  // namespace macos

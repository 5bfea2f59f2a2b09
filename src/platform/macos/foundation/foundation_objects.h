#pragma once
// Foundation's value objects as the object runtime sees them: NSNumber (NSString lives in
// foundation_string.h), and the system log (NSLog).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

using NSInteger = std::int64_t;

class NSNumber : public objc::Object {
public:
    static objc::Class* class_object();
    // A new number (+1 to the caller).
    static objc::Strong<NSNumber> numberWithInteger(NSInteger value);
    static objc::Strong<NSNumber> numberWithBool(bool value);
    NSInteger integerValue() const { return value_; }
    bool boolValue() const { return value_ != 0; }

private:
    friend objc::Object* make_number_instance(objc::Class*);
    explicit NSNumber(objc::Class* cls) : objc::Object(cls) {}
    NSInteger value_ = 0;
};

// One line in the system log (standard error of the process).
void NSLog(std::string_view line);

namespace detail {
void register_foundation_classes();
}

}  // namespace macos

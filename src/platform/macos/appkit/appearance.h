#pragma once
// AppKit's NSAppearance: a named appearance ("NSAppearanceNameAqua", "NSAppearanceNameDarkAqua"),
// the system's current one, and the best match among a list of names. A change of the system's
// appearance is announced on the distributed notification centre as
// "AppleInterfaceThemeChangedNotification".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

inline constexpr std::string_view NSAppearanceNameAqua = "NSAppearanceNameAqua";
inline constexpr std::string_view NSAppearanceNameDarkAqua = "NSAppearanceNameDarkAqua";
inline constexpr std::string_view AppleInterfaceThemeChangedNotification = "AppleInterfaceThemeChangedNotification";

class NSAppearance : public objc::Object {
public:
    static objc::Class* class_object();
    // The appearance of that name; none for a name the system does not know.
    static objc::Strong<NSAppearance> appearanceNamed(std::string_view name);
    // What the system shows when the application sets no appearance of its own.
    static objc::Strong<NSAppearance> system_appearance();

    const std::string& name() const { return name_; }
    // The name from the list that suits this appearance best: its own, else the one of its
    // family (light or dark); none when the list has neither.
    std::optional<std::string> bestMatchFromAppearancesWithNames(const NSArray<std::string>& names) const;

private:
    explicit NSAppearance(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_appearance_instance(objc::Class*);
    std::string name_;
};

namespace detail {
void register_appearance_classes();
}

}  // namespace macos

#include "platform/macos/appkit/appearance.h"

#include <algorithm>
#include <mutex>

#include "platform/macos/desktop/appearance_control.h"
#include "platform/macos/foundation/notification_center.h"

namespace macos {

objc::Object* make_appearance_instance(objc::Class* cls) { return new NSAppearance(cls); }

namespace {

struct SystemAppearance {
    std::mutex mu;
    std::string name{NSAppearanceNameAqua};
};

SystemAppearance& system() {
    static auto* s = new SystemAppearance();
    return *s;
}

bool is_dark(std::string_view name) { return name.find("Dark") != std::string_view::npos; }

}  // namespace

namespace detail {
void register_appearance_classes() {
    objc::Class* cls = objc::objc_allocateClassPair(objc::objc_getClass("NSObject"), "NSAppearance");
    objc::class_setInstanceFactory(cls, &make_appearance_instance);
    objc::objc_registerClassPair(cls);
}
}  // namespace detail

objc::Class* NSAppearance::class_object() { return objc::objc_getClass("NSAppearance"); }

objc::Strong<NSAppearance> NSAppearance::appearanceNamed(std::string_view name) {
    if (name != NSAppearanceNameAqua && name != NSAppearanceNameDarkAqua) return nullptr;
    auto a = objc::Strong<NSAppearance>::adopt(static_cast<NSAppearance*>(objc::class_createInstance(class_object())));
    a->name_ = std::string(name);
    return a;
}

objc::Strong<NSAppearance> NSAppearance::system_appearance() {
    std::string name;
    {
        std::lock_guard lock(system().mu);
        name = system().name;
    }
    return appearanceNamed(name);
}

std::optional<std::string> NSAppearance::bestMatchFromAppearancesWithNames(const NSArray<std::string>& list) const {
    objc::message_sent("bestMatchFromAppearancesWithNames:");
    const std::vector<std::string>& names = list.objects;
    if (std::find(names.begin(), names.end(), name_) != names.end()) return name_;
    for (const auto& n : names)
        if (is_dark(n) == is_dark(name_)) return n;
    return std::nullopt;
}

namespace internal {

void set_system_appearance(std::string_view name) {
    {
        std::lock_guard lock(system().mu);
        system().name = std::string(name);
    }
    NSDistributedNotificationCenter::defaultCenter().postNotificationName(AppleInterfaceThemeChangedNotification,
                                                                          nullptr);
}

void reset_system_appearance() {
    std::lock_guard lock(system().mu);
    system().name = std::string(NSAppearanceNameAqua);
}

}  // namespace internal
}  // namespace macos

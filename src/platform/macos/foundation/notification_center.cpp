/*
 * Keeps a list of observer registrations and delivers notifications synchronously to those that
 * match. Posting copies the matching entries under the lock, then sends with the lock released,
 * checking before each send that the registration still exists. The copy lets an observer add,
 * remove or post from its own handler without deadlocking on the mutex or upsetting the iteration.
 */
#include "platform/macos/foundation/notification_center.h"

#include <algorithm>

namespace macos {

objc::Object* make_notification_instance(objc::Class* cls) { return new NSNotification(cls); }

namespace detail {
void register_notification_classes() {
    objc::Class* cls = objc::objc_allocateClassPair(objc::objc_getClass("NSObject"), "NSNotification");
    objc::class_setInstanceFactory(cls, &make_notification_instance);
    objc::objc_registerClassPair(cls);
}
}  // namespace detail

objc::Class* NSNotification::class_object() { return objc::objc_getClass("NSNotification"); }

objc::Strong<NSNotification> NSNotification::make(std::string_view name, objc::id object) {
    auto n =
        objc::Strong<NSNotification>::adopt(static_cast<NSNotification*>(objc::class_createInstance(class_object())));
    n->name_ = std::string(name);
    // The sender is kept as a bare pointer, so it has to outlive the use of the notification.
    n->object_ = object;
    return n;
}

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    static auto* center = new NSNotificationCenter();
    return *center;
}

NSDistributedNotificationCenter& NSDistributedNotificationCenter::defaultCenter() {
    // A separate static object, so registrations here are not seen by the base class's default
    // centre.
    static auto* center = new NSDistributedNotificationCenter();
    return *center;
}

void NSNotificationCenter::addObserver(objc::id observer, objc::SEL selector, std::string_view name, objc::id object) {
    std::lock_guard lock(mu_);
    entries_.push_back(Entry{observer, selector, std::string(name), object});
}

void NSNotificationCenter::removeObserver(objc::id observer) {
    std::lock_guard lock(mu_);
    // Drops all registrations of this observer, whatever their name or sender. Observers are bare
    // pointers, so this must happen before one is destroyed.
    std::erase_if(entries_, [&](const Entry& e) { return e.observer == observer; });
}

bool NSNotificationCenter::has_observer(objc::id observer) const {
    std::lock_guard lock(mu_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.observer == observer; });
}

void NSNotificationCenter::postNotificationName(std::string_view name, objc::id object) {
    std::vector<Entry> matching;
    {
        std::lock_guard lock(mu_);
        // An observer registered twice for the same name is collected twice and gets two messages;
        // one added during the round waits for the next post.
        for (const Entry& e : entries_)
            if (e.name == name && (!e.object || e.object == object)) matching.push_back(e);
    }
    if (matching.empty()) return;
    auto note = NSNotification::make(name, object);
    for (const Entry& e : matching) {
        // An observer removed by an earlier one in this round gets nothing.
        {
            std::lock_guard lock(mu_);
            bool still = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) {
                return x.observer == e.observer && x.selector == e.selector && x.name == e.name;
            });
            if (!still) continue;
        }
        objc::send<void, objc::id>(e.observer, e.selector, note.get());
    }
}

}  // namespace macos

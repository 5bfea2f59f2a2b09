#pragma once
// Foundation's notification centres: observers registered with a selector, a notification name
// and an optional sender; posting sends the selector to every matching observer, in registration
// order, on the posting thread, with an NSNotification. Observers are not retained.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/macos/objc/objc_runtime.h"

namespace macos {

class NSNotification : public objc::Object {
public:
    static objc::Strong<NSNotification> make(std::string_view name, objc::id object);
    static objc::Class* class_object();
    const std::string& name() const { return name_; }
    objc::id object() const { return object_; }

private:
    explicit NSNotification(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_notification_instance(objc::Class*);
    std::string name_;
    objc::id object_ = nullptr;
};

class NSNotificationCenter {
public:
    // The process's default centre.
    static NSNotificationCenter& defaultCenter();
    // A nil object means notifications from any sender.
    void addObserver(objc::id observer, objc::SEL selector, std::string_view name, objc::id object);
    void removeObserver(objc::id observer);
    void postNotificationName(std::string_view name, objc::id object);
    bool has_observer(objc::id observer) const;

private:
    struct Entry {
        objc::id observer;
        objc::SEL selector;
        std::string name;
        objc::id object;
    };
    mutable std::mutex mu_;
    std::vector<Entry> entries_;
};

// The distributed centre: the same behaviour, one instance of its own.
class NSDistributedNotificationCenter : public NSNotificationCenter {
public:
    static NSDistributedNotificationCenter& defaultCenter();
};

namespace detail {
void register_notification_classes();
}

}  // namespace macos

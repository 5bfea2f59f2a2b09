#pragma once
// AppKit's pasteboard as a drag carries it, and the dragging information a drag destination is
// sent: the pasteboard holds property lists (here lists of texts, such as file names) by type.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/macos/objc/objc_runtime.h"

namespace macos {

class NSPasteboard : public objc::Object {
public:
    static objc::Class* class_object();
    static objc::Strong<NSPasteboard> make();
    // None when the pasteboard holds nothing of that type.
    std::optional<std::vector<std::string>> propertyListForType(std::string_view type) const;
    void setPropertyList(std::vector<std::string> list, std::string_view type);

private:
    explicit NSPasteboard(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_pasteboard_instance(objc::Class*);
    std::map<std::string, std::vector<std::string>, std::less<>> lists_;
};

// What a drag destination's messages carry: the drag's pasteboard.
class NSDraggingInfo : public objc::Object {
public:
    static objc::Class* class_object();
    static objc::Strong<NSDraggingInfo> make(objc::Strong<NSPasteboard> pasteboard);
    NSPasteboard* draggingPasteboard() const { return pasteboard_.get(); }

private:
    explicit NSDraggingInfo(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_dragging_info_instance(objc::Class*);
    objc::Strong<NSPasteboard> pasteboard_;
};

namespace detail {
void register_pasteboard_classes();
}

}  // namespace macos

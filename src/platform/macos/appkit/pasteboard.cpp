/*
 * Registers two runtime classes with factories that build the matching C++ objects, and implements
 * those objects: a store of text lists keyed by type, and a holder that passes such a store to a
 * drag destination. register_pasteboard_classes has to run before either make, since class_object
 * looks the class up by name.
 */
#include "platform/macos/appkit/pasteboard.h"

namespace macos {

objc::Object* make_pasteboard_instance(objc::Class* cls) { return new NSPasteboard(cls); }
objc::Object* make_dragging_info_instance(objc::Class* cls) { return new NSDraggingInfo(cls); }

namespace detail {
void register_pasteboard_classes() {
    objc::Class* board = objc::objc_allocateClassPair(objc::objc_getClass("NSObject"), "NSPasteboard");
    objc::class_setInstanceFactory(board, &make_pasteboard_instance);
    objc::objc_registerClassPair(board);
    objc::Class* info = objc::objc_allocateClassPair(objc::objc_getClass("NSObject"), "NSDraggingInfo");
    objc::class_setInstanceFactory(info, &make_dragging_info_instance);
    objc::objc_registerClassPair(info);
}
}  // namespace detail

objc::Class* NSPasteboard::class_object() { return objc::objc_getClass("NSPasteboard"); }

objc::Strong<NSPasteboard> NSPasteboard::make() {
    // class_createInstance hands over a reference the caller owns, so adopt takes it without
    // another retain.
    return objc::Strong<NSPasteboard>::adopt(static_cast<NSPasteboard*>(objc::class_createInstance(class_object())));
}

std::optional<std::vector<std::string>> NSPasteboard::propertyListForType(std::string_view type) const {
    auto it = lists_.find(type);
    // A type stored with an empty list is still found and gives an empty vector, not nullopt.
    if (it == lists_.end()) return std::nullopt;
    return it->second;
}

void NSPasteboard::setPropertyList(std::vector<std::string> list, std::string_view type) {
    // A second list for the same type replaces the first.
    lists_[std::string(type)] = std::move(list);
}

objc::Class* NSDraggingInfo::class_object() { return objc::objc_getClass("NSDraggingInfo"); }

objc::Strong<NSDraggingInfo> NSDraggingInfo::make(objc::Strong<NSPasteboard> pasteboard) {
    auto info =
        objc::Strong<NSDraggingInfo>::adopt(static_cast<NSDraggingInfo*>(objc::class_createInstance(class_object())));
    info->pasteboard_ = std::move(pasteboard);
    return info;
}

}  // namespace macos

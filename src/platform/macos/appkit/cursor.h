#pragma once
// AppKit's NSCursor with the class methods that name the system's cursors, NSImage made from a
// file or from data, and the property lists that the cursor resources keep beside their images.
// The system's cursors are shared objects that live for the whole process; a cursor made with
// initWithImage:hotSpot: belongs to its maker.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/macos/core_graphics/display_geometry.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

// Bytes that are not copied and not freed (dataWithBytesNoCopy:length:freeWhenDone: with NO).
struct NSData {
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
    static NSData dataWithBytesNoCopy(const void* bytes, std::size_t length, bool free_when_done);
};

class NSImage : public objc::Object {
public:
    static objc::Class* class_object();
    // initByReferencingFile: reads the file only when the image is drawn; a missing file gives an
    // image that is not valid.
    static objc::Strong<NSImage> initByReferencingFile(std::string_view path);
    static objc::Strong<NSImage> initWithData(const NSData& data);
    bool isValid() const { return valid_; }
    const std::string& source() const { return source_; }  // the file, or "data"

private:
    explicit NSImage(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_image_instance(objc::Class*);
    bool valid_ = false;
    std::string source_;
};

// A property list read from a file: numbers under text keys.
struct NSDictionary {
    std::map<std::string, double, std::less<>> numbers;
    // None when the file cannot be read.
    static std::optional<NSDictionary> dictionaryWithContentsOfFile(std::string_view path);
    // doubleValue of objectForKey:; none when the key is missing.
    std::optional<double> objectForKey(std::string_view key) const;
};

class NSCursor : public objc::Object {
public:
    static objc::Class* class_object();
    static objc::Strong<NSCursor> initWithImage(objc::Strong<NSImage> image, NSPoint hot_spot);

    // Hides the cursor until as many unhide calls have come; the count is the process's.
    static void hide();
    static void unhide();

    NSImage* image() const { return image_.get(); }
    NSPoint hotSpot() const { return hot_spot_; }
    // The class method that gave a system cursor; empty for a cursor made from an image.
    const std::string& system_name() const { return system_name_; }

private:
    explicit NSCursor(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_cursor_instance(objc::Class*);
    friend struct CursorClassImpl;
    objc::Strong<NSImage> image_;
    NSPoint hot_spot_;
    std::string system_name_;
};

// The folder of the system's cursor resources: one folder per cursor, each with "cursor.pdf" and
// "info.plist" ("hotx", "hoty").
inline constexpr std::string_view kSystemCursorsFolder =
    "/System/Library/Frameworks/ApplicationServices.framework/Versions/A/Frameworks/HIServices.framework/"
    "Versions/A/Resources/cursors";

// stringByAppendingPathComponent:
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);

namespace detail {
void register_cursor_classes();
}

}  // namespace macos

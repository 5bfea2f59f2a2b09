#include "windowing/util/cursor.h"

#include <array>

#include "support/log.h"

namespace kesh::platform_impl::platform {
namespace {

constexpr std::string_view kTarget = "kesh::platform_impl::platform::util::cursor";

using K = Cursor::Kind;
constexpr std::array<Cursor, 35> kIcons{{
    {K::Default, {}},
    {K::Public, "crosshairCursor"},
    {K::Public, "pointingHandCursor"},
    {K::Public, "arrowCursor"},
    {K::Resource, "move"},
    {K::Public, "IBeamCursor"},
    {K::Private, "busyButClickableCursor"},
    {K::Private, "_helpCursor"},
    {K::Private, "busyButClickableCursor"},
    {K::Public, "operationNotAllowedCursor"},
    {K::Public, "contextualMenuCursor"},
    {K::Resource, "cell"},
    {K::Public, "IBeamCursorForVerticalLayout"},
    {K::Public, "dragLinkCursor"},
    {K::Public, "dragCopyCursor"},
    {K::Public, "operationNotAllowedCursor"},
    {K::Public, "openHandCursor"},
    {K::Public, "closedHandCursor"},
    {K::Resource, "move"},
    {K::Private, "_zoomInCursor"},
    {K::Private, "_zoomOutCursor"},
    {K::Public, "resizeRightCursor"},
    {K::Public, "resizeUpCursor"},
    {K::Private, "_windowResizeNorthEastCursor"},
    {K::Private, "_windowResizeNorthWestCursor"},
    {K::Public, "resizeDownCursor"},
    {K::Private, "_windowResizeSouthEastCursor"},
    {K::Private, "_windowResizeSouthWestCursor"},
    {K::Public, "resizeLeftCursor"},
    {K::Public, "resizeLeftRightCursor"},
    {K::Public, "resizeUpDownCursor"},
    {K::Private, "_windowResizeNorthEastSouthWestCursor"},
    {K::Private, "_windowResizeNorthWestSouthEastCursor"},
    {K::Public, "resizeLeftRightCursor"},
    {K::Public, "resizeUpDownCursor"},
}};

// A 16 × 16 GIF whose only colour, index 0, is transparent.
constexpr std::array<unsigned char, 55> kInvisibleGif{
    'G',  'I',  'F',  '8',  '9',  'a',                                 // header
    0x10, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00,                          // 16 × 16, two-colour table
    0x00, 0x00, 0x00, 0xff, 0xff, 0xff,                                // the colour table
    0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00,                    // index 0 is transparent
    0x2c, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00,        // one 16 × 16 image
    0x02, 0x0e, 0x84, 0x8f, 0xa9, 0xcb, 0xed, 0x0f, 0xa3, 0x9c, 0xb4,  // every pixel index 0
    0xda, 0x8b, 0xb3, 0x3e, 0x05, 0x00, 0x3b};

objc::Strong<macos::NSCursor> class_cursor(std::string_view name) {
    objc::id cursor = objc::send<objc::id>(macos::NSCursor::class_object(), objc::sel(name));
    return objc::Strong<macos::NSCursor>::retain(static_cast<macos::NSCursor*>(cursor));
}

}  // namespace

Cursor cursor_for_icon(window::CursorIcon icon) { return kIcons.at(static_cast<std::size_t>(icon)); }

objc::Strong<macos::NSCursor> load_cursor(const Cursor& cursor) {
    switch (cursor.kind) {
        case K::Default:
            return nullptr;
        case K::Public:
            return class_cursor(cursor.name);
        case K::Private:
            if (!objc::object_respondsToSelector(macos::NSCursor::class_object(), objc::sel(cursor.name))) {
                support::log::warn(kTarget, "Cursor `" + std::string(cursor.name) + "` appears to be invalid");
                return class_cursor("arrowCursor");
            }
            return class_cursor(cursor.name);
        case K::Resource:
            return load_webkit_cursor(cursor.name);
    }
    return nullptr;
}

objc::Strong<macos::NSCursor> load_webkit_cursor(std::string_view name) {
    std::string folder = macos::stringByAppendingPathComponent(macos::kSystemCursorsFolder, name);
    auto image = macos::NSImage::initByReferencingFile(macos::stringByAppendingPathComponent(folder, "cursor.pdf"));
    auto info =
        macos::NSDictionary::dictionaryWithContentsOfFile(macos::stringByAppendingPathComponent(folder, "info.plist"));
    // Without its files the cursor has no image; its hot spot is then the top-left corner.
    double x = info ? info->objectForKey("hotx").value_or(0) : 0;
    double y = info ? info->objectForKey("hoty").value_or(0) : 0;
    return macos::NSCursor::initWithImage(std::move(image), macos::NSPoint{x, y});
}

macos::NSCursor* invisible_cursor() {
    thread_local objc::Strong<macos::NSCursor> cursor;
    if (!cursor) {
        auto data = macos::NSData::dataWithBytesNoCopy(kInvisibleGif.data(), kInvisibleGif.size(), false);
        cursor = macos::NSCursor::initWithImage(macos::NSImage::initWithData(data), macos::NSPoint{0, 0});
    }
    return cursor.get();
}

}  // namespace kesh::platform_impl::platform

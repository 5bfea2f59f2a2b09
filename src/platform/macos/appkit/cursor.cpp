/*
 * Serves the system cursors, a small in-memory set of cursor resource files and the process-wide
 * hide count. register_cursor_classes has to run first, because objects are created by looking
 * their class up by name and going through its instance factory. A cursor class message ends in
 * one shared handler, which picks the object by selector name under a lock. A custom cursor takes
 * another path: an image is made from a path or from bytes, the hot spot can be read from the
 * matching info.plist, and initWithImage joins the two.
 */
#include "platform/macos/appkit/cursor.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/macos/desktop/cursor_control.h"

namespace macos {

// The two factories stay outside the unnamed namespace because the class definitions befriend them
// as members of macos; inside it they would be different functions, unable to reach the private
// constructors.
objc::Object* make_image_instance(objc::Class* cls) { return new NSImage(cls); }
objc::Object* make_cursor_instance(objc::Class* cls) { return new NSCursor(cls); }

namespace {

std::atomic<int> g_hidden{0};

// The system's cursor resources: each folder's image and its hot spot.
struct CursorResource {
    std::string_view name;
    double hotx, hoty;
};
constexpr std::array<CursorResource, 6> kResources{{{"move", 8, 8},
                                                    {"cell", 8, 8},
                                                    {"help", 8, 8},
                                                    {"copy", 4, 4},
                                                    {"resizenortheast", 8, 8},
                                                    {"resizesouthwest", 8, 8}}};

constexpr std::string_view kPdfHead = "%PDF-1.3\n% cursor image\n";

// Casting to int drops any fraction, so 8.0 is written as "8". The tags must stay in the form that
// dictionaryWithContentsOfFile scans for.
std::string plist_for(const CursorResource& r) {
    auto number = [](double v) { return std::to_string(static_cast<int>(v)); };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>hotx</key>\n\t<real>" +
           number(r.hotx) +
           "</real>\n"
           "\t<key>hoty</key>\n\t<real>" +
           number(r.hoty) + "</real>\n</dict>\n</plist>\n";
}

// The read-only files under the cursor folder, by full path.
const std::unordered_map<std::string, std::string>& system_files() {
    // Built once, on the first lookup, and never changed or freed. That is why read_file can
    // search it without a lock and hand out pointers into it that stay good for the whole process.
    static const auto* files = [] {
        auto* f = new std::unordered_map<std::string, std::string>();
        for (const auto& r : kResources) {
            std::string folder = stringByAppendingPathComponent(kSystemCursorsFolder, r.name);
            (*f)[stringByAppendingPathComponent(folder, "cursor.pdf")] = std::string(kPdfHead) + std::string(r.name);
            (*f)[stringByAppendingPathComponent(folder, "info.plist")] = plist_for(r);
        }
        return f;
    }();
    return *files;
}

const std::string* read_file(std::string_view path) {
    auto it = system_files().find(std::string(path));
    return it == system_files().end() ? nullptr : &it->second;
}

// The system cursors, one shared object per class method, made on first use.
struct SystemCursors {
    std::mutex mu;
    std::unordered_map<std::string, objc::Strong<NSCursor>> by_name;
};

SystemCursors& system_cursors() {
    static auto* c = new SystemCursors();
    return *c;
}

// The stated length must match the list: a smaller number does not compile, and a larger one
// leaves empty names at the end that would be registered as selectors too.
constexpr std::array<std::string_view, 17> kPublicCursors{"arrowCursor",
                                                          "crosshairCursor",
                                                          "pointingHandCursor",
                                                          "IBeamCursor",
                                                          "operationNotAllowedCursor",
                                                          "contextualMenuCursor",
                                                          "IBeamCursorForVerticalLayout",
                                                          "dragLinkCursor",
                                                          "dragCopyCursor",
                                                          "openHandCursor",
                                                          "closedHandCursor",
                                                          "resizeRightCursor",
                                                          "resizeUpCursor",
                                                          "resizeDownCursor",
                                                          "resizeLeftCursor",
                                                          "resizeLeftRightCursor",
                                                          "resizeUpDownCursor"};
constexpr std::array<std::string_view, 10> kPrivateCursors{"busyButClickableCursor",
                                                           "_helpCursor",
                                                           "_zoomInCursor",
                                                           "_zoomOutCursor",
                                                           "_windowResizeNorthEastCursor",
                                                           "_windowResizeNorthWestCursor",
                                                           "_windowResizeSouthEastCursor",
                                                           "_windowResizeSouthWestCursor",
                                                           "_windowResizeNorthEastSouthWestCursor",
                                                           "_windowResizeNorthWestSouthEastCursor"};

}  // namespace

struct CursorClassImpl {
    // Every cursor class method: the shared cursor named after the selector (+0).
    static objc::id system_cursor(objc::id, objc::SEL s) {
        // The lock covers both the lookup and the creation, so two threads asking first for
        // arrowCursor get the same object. The map keeps its strong reference, which is what lets
        // the caller receive a plain pointer.
        auto& c = system_cursors();
        std::lock_guard lock(c.mu);
        auto& slot = c.by_name[s.name()];
        if (!slot) {
            slot = objc::Strong<NSCursor>::adopt(
                static_cast<NSCursor*>(objc::class_createInstance(NSCursor::class_object())));
            slot->system_name_ = s.name();
        }
        return slot.get();
    }
};

namespace detail {
void register_cursor_classes() {
    using namespace objc;
    Class* image = objc_allocateClassPair(objc_getClass("NSObject"), "NSImage");
    class_setInstanceFactory(image, &make_image_instance);
    objc_registerClassPair(image);

    Class* cursor = objc_allocateClassPair(objc_getClass("NSObject"), "NSCursor");
    class_setInstanceFactory(cursor, &make_cursor_instance);
    // Class methods live on the metaclass, so the handler is added there and not to the class
    // itself. The encoding "@@:" means an object result with only the receiver and the selector as
    // arguments.
    Class* meta = object_getClass(cursor);
    for (auto name : kPublicCursors) class_addMethod(meta, sel(name), imp(&CursorClassImpl::system_cursor), "@@:");
    for (auto name : kPrivateCursors) class_addMethod(meta, sel(name), imp(&CursorClassImpl::system_cursor), "@@:");
    objc_registerClassPair(cursor);
}
}  // namespace detail

// Adds a slash only where one is needed: "a" and "b" give "a/b", "a/" and "b" also give "a/b", and
// an empty path gives just "b".
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
    std::string out(path);
    if (!out.empty() && out.back() != '/') out += '/';
    out += component;
    return out;
}

// Only the pointer and the length are stored, so the buffer must outlive each use of the result.
NSData NSData::dataWithBytesNoCopy(const void* bytes, std::size_t length, bool) {
    return NSData{static_cast<const unsigned char*>(bytes), length};
}

objc::Class* NSImage::class_object() { return objc::objc_getClass("NSImage"); }

objc::Strong<NSImage> NSImage::initByReferencingFile(std::string_view path) {
    auto image = objc::Strong<NSImage>::adopt(static_cast<NSImage*>(objc::class_createInstance(class_object())));
    image->source_ = std::string(path);
    // Validity is settled here by an exact match against the in-memory files; the path is kept as
    // the source even when nothing matches.
    image->valid_ = read_file(path) != nullptr;
    return image;
}

objc::Strong<NSImage> NSImage::initWithData(const NSData& data) {
    auto image = objc::Strong<NSImage>::adopt(static_cast<NSImage*>(objc::class_createInstance(class_object())));
    image->source_ = "data";
    // The length test comes first so that the comparison never reads past a short buffer. Six
    // bytes alone are not enough; at least one must follow the signature. The bytes are not kept
    // after this check.
    image->valid_ = data.length > 6 && std::string_view(reinterpret_cast<const char*>(data.bytes), 6) == "GIF89a";
    return image;
}

std::optional<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(std::string_view path) {
    const std::string* text = read_file(path);
    if (!text) return std::nullopt;
    NSDictionary d;
    std::size_t at = 0;
    // For "<key>hotx</key><real>8</real>", at + 5 skips "<key>" and yields "hotx", key_end + 6
    // skips "</key>", and the text between the next '>' and '<' is "8". The value's tag name is
    // not looked at. Text cut off midway ends the loop with the pairs found so far, and a readable
    // file without keys gives an empty dictionary, not nullopt.
    while ((at = text->find("<key>", at)) != std::string::npos) {
        std::size_t key_end = text->find("</key>", at);
        if (key_end == std::string::npos) break;
        std::string key = text->substr(at + 5, key_end - at - 5);
        std::size_t open = text->find('>', text->find('<', key_end + 6));
        std::size_t close = text->find('<', open);
        if (open == std::string::npos || close == std::string::npos) break;
        d.numbers[key] = std::strtod(text->substr(open + 1, close - open - 1).c_str(), nullptr);
        at = close;
    }
    return d;
}

std::optional<double> NSDictionary::objectForKey(std::string_view key) const {
    auto it = numbers.find(key);
    if (it == numbers.end()) return std::nullopt;
    return it->second;
}

objc::Class* NSCursor::class_object() { return objc::objc_getClass("NSCursor"); }

objc::Strong<NSCursor> NSCursor::initWithImage(objc::Strong<NSImage> image, NSPoint hot_spot) {
    auto cursor = objc::Strong<NSCursor>::adopt(static_cast<NSCursor*>(objc::class_createInstance(class_object())));
    cursor->image_ = std::move(image);
    cursor->hot_spot_ = hot_spot;
    return cursor;
}

void NSCursor::hide() { g_hidden.fetch_add(1); }

// Lowers the count but stops at zero, so a surplus unhide cannot cancel a later hide: from 0 it
// stays 0, and the next hide makes it 1. When another thread changes the count first, the failed
// exchange reloads n and the loop tests it again.
void NSCursor::unhide() {
    int n = g_hidden.load();
    while (n > 0 && !g_hidden.compare_exchange_weak(n, n - 1)) {}
}

namespace internal {
int cursor_hide_count() { return g_hidden.load(); }
// Drops all outstanding hides at once, however many there were.
void reset_cursor() { g_hidden.store(0); }
}  // namespace internal

}  // namespace macos

/*
 * Converts between UTF-8 and UTF-16 and builds the runtime's string objects on top of that. Text
 * given to a string or attributed string passes through UTF-16 and back before it is stored, which
 * repairs it and yields its length in one go. The objects are created by the runtime from classes
 * looked up by name, so register_string_classes has to run before the first string is made.
 * Mutable attributed strings share the base class's storage and fill it through assign.
 */
#include "platform/macos/foundation/foundation_string.h"

#include "support/utf8.h"

namespace macos {

objc::Object* make_string_instance(objc::Class* cls) { return new NSString(cls); }
objc::Object* make_attributed_string_instance(objc::Class* cls) { return new NSAttributedString(cls); }
objc::Object* make_mutable_attributed_string_instance(objc::Class* cls) { return new NSMutableAttributedString(cls); }

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::u16string utf16_of(std::string_view utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        // A length of 0 marks a sequence that cannot be decoded: it yields one U+FFFD and the scan
        // moves on by a single byte, so the loop still advances.
        size_t n = support::utf8::sequence_length(utf8, i);
        char32_t c = n ? support::utf8::decode(utf8, i, n) : kReplacement;
        i += n ? n : 1;
        // Code points beyond 16 bits take two units. For U+1F600 the remainder is 0xF600; its
        // upper bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf8_of(std::u16string_view utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A high surrogate forms a pair only with a low one right after it, and the bounds test
        // comes before that read. For 0xD83D, 0xDE00 the sum is 0x10000 + 0xF400 + 0x200 =
        // U+1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        support::utf8::append(out, c);
    }
    return out;
}

namespace detail {
void register_string_classes() {
    using namespace objc;
    Class* string = objc_allocateClassPair(objc_getClass("NSObject"), "NSString");
    class_setInstanceFactory(string, &make_string_instance);
    objc_registerClassPair(string);
    Class* attributed = objc_allocateClassPair(objc_getClass("NSObject"), "NSAttributedString");
    class_setInstanceFactory(attributed, &make_attributed_string_instance);
    objc_registerClassPair(attributed);
    // The superclass is the pair registered just above, so the attributed class has to be created
    // first.
    Class* mutable_attributed = objc_allocateClassPair(attributed, "NSMutableAttributedString");
    class_setInstanceFactory(mutable_attributed, &make_mutable_attributed_string_instance);
    objc_registerClassPair(mutable_attributed);
}
}  // namespace detail

objc::Class* NSString::class_object() { return objc::objc_getClass("NSString"); }
objc::Class* NSAttributedString::class_object() { return objc::objc_getClass("NSAttributedString"); }
objc::Class* NSMutableAttributedString::class_object() { return objc::objc_getClass("NSMutableAttributedString"); }

objc::Strong<NSString> NSString::stringWithUTF8String(std::string_view text) {
    auto s = objc::Strong<NSString>::adopt(static_cast<NSString*>(objc::class_createInstance(class_object())));
    // The text is stored from the repaired units, so it always agrees with the length: U+1F600 is
    // 4 bytes of text but has length 2.
    std::u16string units = utf16_of(text);
    s->text_ = utf8_of(units);
    s->length_ = units.size();
    return s;
}

objc::Strong<NSString> NSString::stringWithCharacters(const UniChar* characters, NSUInteger length) {
    std::u16string_view units(reinterpret_cast<const char16_t*>(characters), length);
    return stringWithUTF8String(utf8_of(units));
}

UniChar NSString::characterAtIndex0() const {
    std::u16string units = utf16_of(text_);
    return units.empty() ? 0 : units[0];
}

void NSAttributedString::assign(std::string_view text, Attributes attributes) {
    std::u16string units = utf16_of(text);
    text_ = utf8_of(units);
    length_ = units.size();
    attributes_ = std::move(attributes);
}

objc::Strong<NSAttributedString> NSAttributedString::alloc_initWithString(std::string_view text,
                                                                          Attributes attributes) {
    auto s = objc::Strong<NSAttributedString>::adopt(
        static_cast<NSAttributedString*>(objc::class_createInstance(class_object())));
    s->assign(text, std::move(attributes));
    return s;
}

objc::Strong<NSString> NSAttributedString::string() const { return NSString::stringWithUTF8String(text_); }

objc::Strong<NSMutableAttributedString> NSMutableAttributedString::alloc_init() {
    return objc::Strong<NSMutableAttributedString>::adopt(
        static_cast<NSMutableAttributedString*>(objc::class_createInstance(class_object())));
}

objc::Strong<NSMutableAttributedString> NSMutableAttributedString::alloc_initWithString(const NSString* string) {
    auto s = alloc_init();
    // A null source leaves the new object empty.
    if (string) s->assign(string->UTF8String(), {});
    return s;
}

objc::Strong<NSMutableAttributedString> NSMutableAttributedString::alloc_initWithAttributedString(
    const NSAttributedString* string) {
    auto s = alloc_init();
    if (string) s->assign(string->utf8(), string->attributes());
    return s;
}

}  // namespace macos

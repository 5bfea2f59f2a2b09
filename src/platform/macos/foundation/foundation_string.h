#pragma once
// Foundation's strings, attributed strings, ranges and one-object arrays. Strings keep UTF-8 and
// count their length in UTF-16 code units, as Foundation does.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/macos/appkit/ns_event.h"
#include "platform/macos/foundation/exception_trap.h"
#include "platform/macos/objc/objc_runtime.h"

namespace macos {

using UniChar = std::uint16_t;

struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};
// "No such position": the largest signed 64-bit number.
inline constexpr NSUInteger NSNotFound = 0x7FFFFFFFFFFFFFFFUL;
inline constexpr NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return {location, length}; }

// UTF-16 code units of well-formed UTF-8 (ill-formed bytes become U+FFFD).
std::u16string utf16_of(std::string_view utf8);
// UTF-8 of UTF-16 code units; each unpaired surrogate becomes U+FFFD.
std::string utf8_of(std::u16string_view utf16);

class NSString : public objc::Object {
public:
    static objc::Class* class_object();
    static objc::Strong<NSString> stringWithUTF8String(std::string_view text);
    // Decodes the units; each unpaired surrogate becomes U+FFFD.
    static objc::Strong<NSString> stringWithCharacters(const UniChar* characters, NSUInteger length);

    const std::string& UTF8String() const { return text_; }
    // UTF-16 code units.
    NSUInteger length() const { return length_; }
    // The first UTF-16 code unit; 0 for the empty string.
    UniChar characterAtIndex0() const;
    // Whether both hold the same characters.
    bool isEqualToString(std::string_view other) const {
        objc::message_sent("isEqualToString:");
        return text_ == other;
    }

private:
    explicit NSString(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_string_instance(objc::Class*);
    std::string text_;
    NSUInteger length_ = 0;
};

// A string with attributes; the attributes here cover the whole string.
class NSAttributedString : public objc::Object {
public:
    using Attributes = std::map<std::string, std::string>;
    static objc::Class* class_object();
    static objc::Strong<NSAttributedString> alloc_initWithString(std::string_view text, Attributes attributes = {});

    // The plain characters, without attributes.
    objc::Strong<NSString> string() const;
    const std::string& utf8() const { return text_; }
    NSUInteger length() const { return length_; }
    const Attributes& attributes() const { return attributes_; }

protected:
    explicit NSAttributedString(objc::Class* cls) : objc::Object(cls) {}
    friend objc::Object* make_attributed_string_instance(objc::Class*);
    void assign(std::string_view text, Attributes attributes);

private:
    std::string text_;
    NSUInteger length_ = 0;
    Attributes attributes_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    static objc::Class* class_object();
    static objc::Strong<NSMutableAttributedString> alloc_init();
    static objc::Strong<NSMutableAttributedString> alloc_initWithString(const NSString* string);
    static objc::Strong<NSMutableAttributedString> alloc_initWithAttributedString(const NSAttributedString* string);

private:
    explicit NSMutableAttributedString(objc::Class* cls) : NSAttributedString(cls) {}
    friend objc::Object* make_mutable_attributed_string_instance(objc::Class*);
};

// An immutable array of values (arrayWithObject: makes one of a single value).
template <class T>
struct NSArray {
    std::vector<T> objects;
    static NSArray arrayWithObject(T object) {
        objc::message_sent("arrayWithObject:");
        return NSArray{{std::move(object)}};
    }
    static NSArray arrayWithObjects(std::vector<T> objects) {
        objc::message_sent("arrayWithObjects:count:");
        return NSArray{std::move(objects)};
    }
    NSUInteger count() const { return objects.size(); }
    // The value at the index; an index beyond the end raises NSRangeException.
    const T& objectAtIndex(NSUInteger index) const {
        objc::message_sent("objectAtIndex:");
        if (index >= objects.size())
            raise_exception(std::make_shared<NSException>(
                NSException{"NSRangeException", "index " + std::to_string(index) + " beyond bounds", {}}));
        return objects[index];
    }
};

namespace detail {
void register_string_classes();
}

}  // namespace macos

#include "windowing/platform_impl/macos/view_text_input.h"

#include "platform/macos/appkit/view.h"
#include "platform/macos/appkit/window.h"
#include "support/log.h"
#include "windowing/platform_impl/macos/view.h"
#include "windowing/platform_impl/macos/view_modifiers.h"
#include "windowing/platform_impl/macos/window_events.h"

namespace kesh::platform_impl::platform {
namespace {

using macos::NSRange;
using objc::id;
using objc::SEL;

constexpr std::string_view kTarget = "kesh::platform_impl::platform::view";
constexpr NSRange kEmptyRange{macos::NSNotFound, 0};

// Writes "Triggered" now and "Completed" when the method returns.
class Traced {
public:
    explicit Traced(std::string_view name) : name_(name) {
        support::log::trace(kTarget, "Triggered `" + std::string(name_) + "`");
    }
    ~Traced() { support::log::trace(kTarget, "Completed `" + std::string(name_) + "`"); }
    Traced(const Traced&) = delete;
    Traced& operator=(const Traced&) = delete;

private:
    std::string_view name_;
};

bool is_function_key_character(char32_t c) {
    return (c >= 0xF700 && c <= 0xF747) || (c >= 0xF802 && c <= 0xF84F) || c == 0xF850 || c == 0xF85C || c == 0xF85D ||
           c == 0xF85F || (c >= 0xF860 && c <= 0xF86B) || (c >= 0xF870 && c <= 0xF8FF);
}

bool is_attributed(id string) {
    return string && objc::object_isKindOfClass(string, macos::NSAttributedString::class_object());
}

// The plain characters of an NSString or NSAttributedString.
std::string plain_text(id string) {
    if (!string) return {};
    if (is_attributed(string)) return static_cast<macos::NSAttributedString*>(string)->utf8();
    return static_cast<macos::NSString*>(string)->UTF8String();
}

objc::BOOL has_marked_text(id self, SEL) {
    Traced t("hasMarkedText");
    return marked_text(self)->length() > 0;
}

NSRange marked_range(id self, SEL) {
    Traced t("markedRange");
    macos::NSUInteger n = marked_text(self)->length();
    return n > 0 ? NSRange{0, n} : kEmptyRange;
}

NSRange selected_range(id, SEL) {
    Traced t("selectedRange");
    return kEmptyRange;
}

void set_marked_text(id self, SEL, id string, NSRange, NSRange) {
    Traced t("setMarkedText");
    if (is_attributed(string)) {
        replace_marked_text(self, macos::NSMutableAttributedString::alloc_initWithAttributedString(
                                      static_cast<macos::NSAttributedString*>(string)));
    } else {
        replace_marked_text(
            self, macos::NSMutableAttributedString::alloc_initWithString(static_cast<macos::NSString*>(string)));
    }
    ViewState& state = view_state(self);
    state.ime_phase = 1;
    state.ime_touched_by_key = true;
}

void unmark_text(id self, SEL) {
    Traced t("unmarkText");
    replace_marked_text(self, macos::NSMutableAttributedString::alloc_init());
    if (id context = objc::send<id>(self, "inputContext")) objc::send<void>(context, "discardMarkedText");
}

macos::NSArray<std::string> valid_attributes_for_marked_text(id, SEL) {
    Traced t("validAttributesForMarkedText");
    return {};
}

id attributed_substring_for_proposed_range(id, SEL, NSRange, NSRange*) {
    Traced t("attributedSubstringForProposedRange");
    return nullptr;
}

void insert_text(id self, SEL, id string, NSRange) {
    Traced t("insertText");
    std::string text = without_function_key_characters(plain_text(string));
    ViewState& state = view_state(self);
    state.text_inserted_since_key_down = true;
    if (auto window = view_window_id(state))
        queue_window_event(*window, event::window_event::ReceivedImeText{std::move(text)});
    if (state.ime_phase == 1) {
        state.ime_phase = 0;
        state.ime_touched_by_key = true;
    }
}

macos::NSUInteger character_index_for_point(id, SEL, macos::NSPoint) {
    Traced t("characterIndexForPoint");
    return 0;
}

// Where the text is, for the candidate window: the top-left corner of the window's content area,
// in AppKit screen coordinates (origin at the bottom left), as the input context expects.
macos::NSRect first_rect_for_character_range(id self, SEL, NSRange, NSRange*) {
    Traced t("firstRectForCharacterRange");
    auto window =
        objc::Strong<macos::NSWindow>::adopt(static_cast<macos::NSWindow*>(view_state(self).window.load_retained()));
    if (!window) return macos::NSRect{};
    macos::NSRect content = window->contentRectForFrameRect(window->frame());
    return macos::NSMakeRect(content.origin.x, content.origin.y + content.size.height, 0, 0);
}

void do_command_by_selector(id, SEL, SEL) { Traced t("doCommandBySelector"); }

}  // namespace

macos::NSMutableAttributedString* marked_text(id view) {
    return objc::ivar_get<macos::NSMutableAttributedString*>(view, "markedText");
}

void replace_marked_text(id view, objc::Strong<macos::NSMutableAttributedString> text) {
    auto old = objc::Strong<macos::NSMutableAttributedString>::adopt(marked_text(view));
    objc::ivar_set<macos::NSMutableAttributedString*>(view, "markedText", text.take());
}

std::string without_function_key_characters(std::string_view text) {
    std::u16string units = macos::utf16_of(text);
    std::u16string kept;
    for (char16_t unit : units)
        if (!is_function_key_character(unit)) kept += unit;  // the ranges hold no surrogates
    return macos::utf8_of(kept);
}

void add_text_input_methods(objc::Class* cls) {
    using namespace objc;
    class_addMethod(cls, sel("hasMarkedText"), imp(&has_marked_text), "c@:");
    class_addMethod(cls, sel("markedRange"), imp(&marked_range), "{_NSRange=QQ}@:");
    class_addMethod(cls, sel("selectedRange"), imp(&selected_range), "{_NSRange=QQ}@:");
    class_addMethod(cls, sel("setMarkedText:selectedRange:replacementRange:"), imp(&set_marked_text),
                    "v@:@{_NSRange=QQ}{_NSRange=QQ}");
    class_addMethod(cls, sel("unmarkText"), imp(&unmark_text), "v@:");
    class_addMethod(cls, sel("validAttributesForMarkedText"), imp(&valid_attributes_for_marked_text), "@@:");
    class_addMethod(cls, sel("attributedSubstringForProposedRange:actualRange:"),
                    imp(&attributed_substring_for_proposed_range), "@@:{_NSRange=QQ}^{_NSRange=QQ}");
    class_addMethod(cls, sel("insertText:replacementRange:"), imp(&insert_text), "v@:@{_NSRange=QQ}");
    class_addMethod(cls, sel("characterIndexForPoint:"), imp(&character_index_for_point), "Q@:{CGPoint=dd}");
    class_addMethod(cls, sel("firstRectForCharacterRange:actualRange:"), imp(&first_rect_for_character_range),
                    "{CGRect=dddd}@:{_NSRange=QQ}^{_NSRange=QQ}");
    class_addMethod(cls, sel("doCommandBySelector:"), imp(&do_command_by_selector), "v@::");
}

}  // namespace kesh::platform_impl::platform

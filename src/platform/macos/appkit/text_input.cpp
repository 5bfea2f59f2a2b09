/*
 * Turns key-downs into messages to a text client. interpretKeyEvents: passes the events in order
 * to the view's context, whose handler picks a path by the current input source: layout_key for a
 * keyboard layout, composing_key for the input method. Both translate keys through typed() and
 * share one InputMethodSession, which carries a pending dead key or the composition from one
 * key-down to the next. The methods are added to classes that register_view_classes makes, so that
 * has to run first.
 */
#include "platform/macos/appkit/text_input.h"

#include <cstdint>
#include <string>

#include "platform/macos/appkit/view.h"
#include "platform/macos/carbon/carbon_keyboard.h"
#include "platform/macos/carbon/keyboard_layouts.h"

namespace macos {

// What the current input source keeps between the key-downs of one client.
struct InputMethodSession {
    // UCKeyTranslate's memory of a dead key waiting for its partner; zero when none is pending.
    // composing_key leaves it alone.
    std::uint32_t dead_key_state = 0;
    std::u16string composition;  // the composing input method's marked text
    std::optional<NSRect> candidate_frame;
};

NSTextInputContext::NSTextInputContext(objc::Class* cls)
    : objc::Object(cls), session_(std::make_shared<InputMethodSession>()) {}

std::optional<NSRect> NSTextInputContext::candidateWindowFrame() const { return session_->candidate_frame; }

namespace {

using objc::id;
using objc::SEL;

// NSNotFound as the location tells the client to replace its marked text or, without any, the
// selection.
constexpr NSRange kNoReplacement{NSNotFound, 0};
// Used for its address, which identifies the association; the value is not read.
const char kInputContextKey = 0;

// The command a key stands for, or nullptr when it is none.
const char* command_of(std::uint16_t code, NSUInteger flags) {
    // Virtual key codes stand for key positions, so these commands do not depend on the current
    // layout.
    switch (code) {
        case 0x24:
        case 0x4C:
            return "insertNewline:";
        case 0x30:
            return (flags & NSEventModifierFlagShift) ? "insertBacktab:" : "insertTab:";
        case 0x33:
            return "deleteBackward:";
        case 0x75:
            return "deleteForward:";
        case 0x35:
            return "cancelOperation:";
        case 0x7B:
            return "moveLeft:";
        case 0x7C:
            return "moveRight:";
        case 0x7E:
            return "moveUp:";
        case 0x7D:
            return "moveDown:";
        case 0x73:
            return "scrollToBeginningOfDocument:";
        case 0x77:
            return "scrollToEndOfDocument:";
        case 0x74:
            return "scrollPageUp:";
        case 0x79:
            return "scrollPageDown:";
        default:
            return nullptr;
    }
}

bool is_arrow(std::uint16_t code) { return code >= 0x7B && code <= 0x7E; }

// A press of the Space key, which types a pending dead key alone.
NSEvent space_key() {
    NSEvent event;
    event.keyCode = 0x31;
    return event;
}

// What the key types under the current layout with the session's dead-key state; empty when it
// types nothing (or starts a dead key).
std::u16string typed(const NSEvent& event, std::uint32_t& dead_key_state) {
    TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
    if (!source) return {};
    // The layout bytes belong to the input source, so it is released after the translation, not
    // before.
    auto* layout = reinterpret_cast<const UCKeyboardLayout*>(
        CFDataGetBytePtr(static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData))));
    UniChar buffer[16];
    UniCharCount length = 0;
    std::uint32_t state = uc_modifier_state(event.modifierFlags) & ~kUCCommandKeyState;
    // Reads and updates dead_key_state: a dead key gives no characters and a nonzero state, which
    // the next key uses up.
    OSStatus status = UCKeyTranslate(layout, event.keyCode, kUCKeyActionDown, state, LMGetKbdType(), 0, &dead_key_state,
                                     16, &length, buffer);
    CFRelease(source);
    if (status != noErr) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

// Judged by the first UTF-16 unit. A space passes, so composing_key tests for it separately.
bool printable(const std::u16string& text) { return !text.empty() && text[0] >= 0x20 && text[0] != 0x7F; }

}  // namespace

struct InputMethodDriver {
    NSTextInputContext* context;
    id client;
    InputMethodSession& session;

    void set_marked(const std::u16string& text) {
        auto string = NSString::stringWithUTF8String(utf8_of(text));
        // The caret goes after the last character, counted in UTF-16 units: a precomposed é gives
        // the selected range (1, 0) though it takes two bytes in UTF-8.
        objc::send<void, id, NSRange, NSRange>(client, "setMarkedText:selectedRange:replacementRange:", string.get(),
                                               NSMakeRange(text.size(), 0), kNoReplacement);
    }
    void insert(const std::u16string& text) {
        auto string = NSString::stringWithUTF8String(utf8_of(text));
        objc::send<void, id, NSRange>(client, "insertText:replacementRange:", string.get(), kNoReplacement);
    }
    void command(const char* selector) { objc::send<void, SEL>(client, "doCommandBySelector:", objc::sel(selector)); }
    // The candidate window follows the text being composed.
    void place_candidate_window() {
        // Callers update the composition and the client's marked text first, so the rectangle
        // asked for below belongs to the new text.
        if (session.composition.empty()) {
            session.candidate_frame.reset();
            return;
        }
        NSRange actual{};
        session.candidate_frame = objc::send<NSRect, NSRange, NSRange*>(
            client, "firstRectForCharacterRange:actualRange:", NSMakeRange(0, session.composition.size()), &actual);
    }

    // A keyboard layout: text goes in as typed; a pending dead key shows as marked text.
    bool layout_key(const NSEvent& event) {
        if (const char* cmd = command_of(event.keyCode, event.modifierFlags)) {
            if (session.dead_key_state != 0) {
                // The pending accent is typed before the command: a waiting acute accent followed
                // by Return gives insertText: with the accent, then insertNewline:. The state is
                // zeroed before the client is called, so a nested key-down starts without it.
                std::uint32_t pending = session.dead_key_state;
                session.dead_key_state = 0;
                std::u16string alone = typed(space_key(), pending);  // the dead key with Space
                insert(alone);
            }
            command(cmd);
            return true;
        }
        if (event.modifierFlags & NSEventModifierFlagControl) {
            command("noop:");
            return true;
        }
        bool was_dead = session.dead_key_state != 0;
        std::u16string text = typed(event, session.dead_key_state);
        if (text.empty() && session.dead_key_state != 0) {
            // Translating Space on a copy of the state gives the accent to show, while the session
            // keeps the dead key: acute appears as marked text, then e inserts é in its place.
            std::uint32_t pending = session.dead_key_state;
            set_marked(typed(space_key(), pending));
            return true;
        }
        // A key that used up a dead key without typing anything still counts as handled.
        if (text.empty()) return was_dead;
        insert(text);
        return true;
    }

    // The composing input method.
    bool composing_key(const NSEvent& event) {
        std::uint16_t code = event.keyCode;
        if (event.modifierFlags & NSEventModifierFlagControl) return false;
        if (session.composition.empty()) {
            // A throwaway state: dead keys are not carried over here, so one types nothing.
            std::uint32_t no_dead = 0;
            std::u16string text = typed(event, no_dead);
            // Tested before the text, since with nothing composed Return, Delete and the arrows
            // act on the client's own text.
            if (const char* cmd = command_of(code, event.modifierFlags)) {
                command(cmd);
                return true;
            }
            if (!printable(text) || text == u" ") {
                if (text == u" ") insert(text);
                return text == u" ";
            }
            // Typing k and then a makes the composition k, then ka, sent whole as marked text both
            // times; Return then inserts ka.
            session.composition = text;
            set_marked(session.composition);
            place_candidate_window();
            return true;
        }
        if (code == 0x24 || code == 0x4C || code == 0x31) {  // commit
            // Emptied before insertText:, so client code running inside that call finds no
            // composition left. clear() is needed because the content of a moved-from string is
            // unspecified.
            std::u16string text = std::move(session.composition);
            session.composition.clear();
            insert(text);
            place_candidate_window();
            return true;
        }
        if (code == 0x35) {  // cancel
            session.composition.clear();
            // Empty marked text takes the composed characters out of the client; nothing is
            // inserted.
            set_marked(session.composition);
            place_candidate_window();
            return true;
        }
        if (code == 0x33) {  // delete the last character
            // The empty composition returned above, so pop_back has a unit to remove. Removing the
            // last one ends the composition, and place_candidate_window drops the frame.
            session.composition.pop_back();
            set_marked(session.composition);
            place_candidate_window();
            return true;
        }
        // Swallowed without any change, so the client does not move its caret out of the marked
        // text.
        if (is_arrow(code)) return true;  // moves within the composition
        std::uint32_t no_dead = 0;
        std::u16string text = typed(event, no_dead);
        if (!printable(text) || command_of(code, event.modifierFlags)) return false;  // not for the input method
        session.composition += text;
        set_marked(session.composition);
        place_candidate_window();
        return true;
    }

    bool handle(const NSEvent& event) {
        if (!client || event.type != NSEventTypeKeyDown) return false;
        if (event.modifierFlags & NSEventModifierFlagCommand) return false;  // key equivalents
        // Asked for on each key-down, so a switch of input source takes effect with the next key.
        TISInputSourceRef current = TISCopyCurrentKeyboardInputSource();
        bool input_method = TISInputSourceIsInputMethod(current);
        CFRelease(current);
        return input_method ? composing_key(event) : layout_key(event);
    }

    static objc::BOOL handle_event(id self, SEL, const NSEvent* event) {
        auto* context = static_cast<NSTextInputContext*>(self);
        // Client code called below may release the context; this shared pointer keeps the session
        // the driver refers to alive until the handler returns.
        auto keep = context->session_;
        InputMethodDriver driver{context, context->client_, *keep};
        return event && driver.handle(*event);
    }

    static void discard_marked_text(id self, SEL) {
        // Resets the session without sending the client any message about its marked text.
        auto& session = *static_cast<NSTextInputContext*>(self)->session_;
        session.dead_key_state = 0;
        session.composition.clear();
        session.candidate_frame.reset();
    }
};

namespace {

// The view's input context, made on first use when the view is a text input client.
id input_context(id self, SEL) {
    if (id existing = objc::objc_getAssociatedObject(self, &kInputContextKey)) return existing;
    objc::Protocol* client = objc::objc_getProtocol("NSTextInputClient");
    if (!client || !objc::class_conformsToProtocol(objc::object_getClass(self), client)) return nullptr;
    id context = objc::class_createInstance(NSTextInputContext::class_object());
    objc::send<id, id>(context, "initWithClient:", self);
    // The view retains the context, which holds the view unretained as its client, so there is no
    // cycle. The association takes its own reference before the creation reference is released;
    // the other order would destroy the context.
    objc::objc_setAssociatedObject(self, &kInputContextKey, context, objc::AssociationPolicy::Retain);
    context->release();
    return context;
}

void interpret_key_events(id self, SEL, const NSArray<NSEvent>* events) {
    if (!events || !objc::object_respondsToSelector(self, objc::sel("inputContext"))) return;
    id context = objc::send<id>(self, "inputContext");
    if (!context) return;
    // A client may drop its context while handling an event; this reference carries it through the
    // rest of the array.
    auto keep = objc::Strong<objc::Object>::retain(context);
    for (const NSEvent& event : events->objects)
        objc::send<objc::BOOL, const NSEvent*>(context, "handleEvent:", &event);
}

}  // namespace

namespace detail {
void register_text_input_methods() {
    using namespace objc;
    class_addMethod(objc_getClass("NSResponder"), sel("interpretKeyEvents:"), imp(&interpret_key_events), "v@:@");
    class_addMethod(objc_getClass("NSView"), sel("inputContext"), imp(&input_context), "@@:");
    Class* context = objc_getClass("NSTextInputContext");
    class_addMethod(context, sel("handleEvent:"), imp(&InputMethodDriver::handle_event), "c@:^{NSEvent}");
    class_addMethod(context, sel("discardMarkedText"), imp(&InputMethodDriver::discard_marked_text), "v@:");
}
}  // namespace detail

}  // namespace macos

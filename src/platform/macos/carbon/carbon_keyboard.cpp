#include "platform/macos/carbon/carbon_keyboard.h"

#include <atomic>
#include <mutex>

#include "platform/macos/carbon/keyboard_layouts.h"
#include "platform/macos/desktop/keyboard_control.h"

namespace macos {

const CFStringRef kTISPropertyUnicodeKeyLayoutData = "TISPropertyUnicodeKeyLayoutData";
const CFStringRef kTISPropertyInputSourceID = "TISPropertyInputSourceID";

class TISInputSource : public CFObject {
public:
    TISInputSource(std::string_view id, const UCKeyboardLayout* layout, bool input_method)
        : id_(id), data_(new CFData(layout)), input_method_(input_method) {}
    ~TISInputSource() override { data_->release(); }

    const std::string& id() const { return id_; }
    CFDataRef data() const { return data_; }
    bool input_method() const { return input_method_; }

private:
    std::string id_;
    CFDataRef data_;
    bool input_method_;
};

namespace {

struct Keyboard {
    std::mutex mu;
    std::string current{kInputSourceUS};
    std::uint8_t type = 40;
    internal::LayoutFailure failure = internal::LayoutFailure::None;
};

Keyboard& keyboard() {
    static auto* k = new Keyboard();
    return *k;
}

const UCKeyboardLayout* layout_for(std::string_view id) {
    if (id == kInputSourceGerman) return &german_layout();
    if (id == kInputSourceUS || id == kInputSourceComposing) return &us_layout();
    return nullptr;
}

TISInputSourceRef make_source(std::string_view id) {
    const UCKeyboardLayout* layout = layout_for(id);
    if (!layout) return nullptr;
    return new TISInputSource(id, layout, id == kInputSourceComposing);
}

// The level of the modifier state: Shift (or Caps Lock for letters) and Option choose it.
int level_of(std::uint32_t state, const std::array<KeyOutput, 4>& levels) {
    bool shift = (state & kUCShiftKeyState) != 0;
    if (!shift && (state & kUCAlphaLockState) != 0) {
        const auto& plain = levels[0].text;
        shift = plain.size() == 1 && plain[0] >= u'a' && plain[0] <= u'z';
    }
    bool option = (state & kUCOptionKeyState) != 0;
    return (shift ? 1 : 0) + (option ? 2 : 0);
}

// Control turns a letter and the characters @ [ \ ] ^ _ into control characters.
std::u16string with_control(std::u16string text) {
    if (text.size() != 1) return text;
    char16_t c = text[0];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c >= u'@' && c <= u'_') return std::u16string(1, static_cast<char16_t>(c & 0x1F));
    return text;
}

}  // namespace

std::uint32_t uc_modifier_state(NSUInteger flags) {
    std::uint32_t state = 0;
    if (flags & NSEventModifierFlagCommand) state |= kUCCommandKeyState;
    if (flags & NSEventModifierFlagShift) state |= kUCShiftKeyState;
    if (flags & NSEventModifierFlagCapsLock) state |= kUCAlphaLockState;
    if (flags & NSEventModifierFlagOption) state |= kUCOptionKeyState;
    if (flags & NSEventModifierFlagControl) state |= kUCControlKeyState;
    return state;
}

const std::uint8_t* CFDataGetBytePtr(CFDataRef data) { return data ? data->bytes() : nullptr; }

TISInputSourceRef TISCopyCurrentKeyboardLayoutInputSource() {
    auto& k = keyboard();
    std::lock_guard lock(k.mu);
    if (k.failure == internal::LayoutFailure::NoLayoutSource) return nullptr;
    // An input method types on the US layout.
    return make_source(k.current == kInputSourceComposing ? kInputSourceUS : std::string_view(k.current));
}

TISInputSourceRef TISCopyCurrentKeyboardInputSource() {
    auto& k = keyboard();
    std::lock_guard lock(k.mu);
    return make_source(k.current);
}

TISInputSourceRef TISCopyInputSourceWithID(std::string_view id) { return make_source(id); }

OSStatus TISSelectInputSource(TISInputSourceRef source) {
    if (!source) return paramErr;
    auto& k = keyboard();
    std::lock_guard lock(k.mu);
    k.current = source->id();
    return noErr;
}

const void* TISGetInputSourceProperty(TISInputSourceRef source, CFStringRef key) {
    if (!source) return nullptr;
    if (std::string_view(key) == kTISPropertyInputSourceID) return source->id().c_str();
    if (std::string_view(key) != kTISPropertyUnicodeKeyLayoutData) return nullptr;
    auto& k = keyboard();
    std::lock_guard lock(k.mu);
    if (k.failure == internal::LayoutFailure::NoLayoutData || source->input_method()) return nullptr;
    return source->data();
}

bool TISInputSourceIsInputMethod(TISInputSourceRef source) { return source && source->input_method(); }

void CFRelease(TISInputSourceRef source) {
    if (source) source->release();
}

std::uint8_t LMGetKbdType() {
    auto& k = keyboard();
    std::lock_guard lock(k.mu);
    return k.type;
}

OSStatus UCKeyTranslate(const UCKeyboardLayout* layout, std::uint16_t code, std::uint16_t action, std::uint32_t state,
                        std::uint32_t, OptionBits options, std::uint32_t* dead_key_state, UniCharCount max_length,
                        UniCharCount* actual_length, UniChar* out) {
    if (!layout || !dead_key_state || !actual_length || (max_length > 0 && !out) || action > kUCKeyActionDisplay)
        return paramErr;
    {
        auto& k = keyboard();
        std::lock_guard lock(k.mu);
        if (k.failure == internal::LayoutFailure::TranslateError) return paramErr;
    }
    *actual_length = 0;
    std::u16string text;
    if (code < layout->keys.size() && action != kUCKeyActionUp) {
        const auto& levels = layout->keys[code];
        const KeyOutput& output = levels[static_cast<size_t>(level_of(state, levels))];
        bool dead_keys_on = action != kUCKeyActionDisplay && (options & kUCKeyTranslateNoDeadKeysMask) == 0;
        if (!dead_keys_on) {
            text = output.text;
        } else if (*dead_key_state != 0) {
            // The key after a dead key: composed, or the dead key's own character followed by it.
            const DeadKey& dead = layout->dead_keys[*dead_key_state - 1];
            *dead_key_state = 0;
            auto composed = output.text.size() == 1 ? dead.compositions.find(output.text[0]) : dead.compositions.end();
            if (composed != dead.compositions.end()) {
                text = std::u16string(1, composed->second);
            } else if (!output.text.empty()) {
                text = std::u16string(1, dead.terminator) + (output.dead >= 0 ? u"" : output.text);
            }
        } else if (output.dead >= 0) {
            *dead_key_state = static_cast<std::uint32_t>(output.dead) + 1;
        } else {
            text = output.text;
        }
        if ((state & kUCControlKeyState) != 0) text = with_control(std::move(text));
    }
    if (text.size() > max_length) return kUCOutputBufferTooSmall;
    for (size_t i = 0; i < text.size(); ++i) out[i] = text[i];
    *actual_length = text.size();
    return noErr;
}

namespace internal {
void reset_keyboard() {
    auto& k = keyboard();
    std::lock_guard lock(k.mu);
    k.current = std::string(kInputSourceUS);
    k.type = 40;
    k.failure = internal::LayoutFailure::None;
}
}  // namespace internal

namespace internal {
void set_layout_failure(LayoutFailure failure) {
    auto& k = keyboard();
    std::lock_guard lock(k.mu);
    k.failure = failure;
}
void set_keyboard_type(std::uint8_t type) {
    auto& k = keyboard();
    std::lock_guard lock(k.mu);
    k.type = type;
}
}  // namespace internal

}  // namespace macos

#include <gtest/gtest.h>

#include <string>

#include "platform/macos/carbon/carbon_keyboard.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/testing/testing.h"
#include "platform/macos/testing/testing_keyboard.h"
#include "platform/macos/window_server/key_events.h"

namespace {

using namespace macos;

// Translates one key on the current layout; dead-key state carried by the caller.
std::string translate(std::uint16_t code, std::uint32_t state, std::uint32_t& dead, OptionBits options = 0,
                      std::uint16_t action = kUCKeyActionDown) {
    TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
    auto* layout = reinterpret_cast<const UCKeyboardLayout*>(
        CFDataGetBytePtr(static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData))));
    UniChar buffer[16];
    UniCharCount length = 0;
    OSStatus status = UCKeyTranslate(layout, code, action, state, LMGetKbdType(), options, &dead, 16, &length, buffer);
    CFRelease(source);
    EXPECT_EQ(status, noErr);
    return utf8_of(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
}

class KeyboardLayout : public ::testing::Test {
protected:
    void SetUp() override { macos::testing::reset(); }
};

TEST_F(KeyboardLayout, GermanDeadKeysCombineWithTheNextKey) {
    macos::testing::select_input_source(kInputSourceGerman);
    struct Case {
        std::uint16_t dead_code;
        std::uint32_t dead_state;
        std::uint16_t next;
        std::uint32_t next_state;
        std::string expected;
    };
    const Case cases[] = {
        {0x0A, 0, 0x0E, 0, "ê"},                 // ^ e
        {0x0A, 0, 0x0E, kUCShiftKeyState, "Ê"},  // ^ E
        {0x0A, 0, 0x31, 0, "^"},                 // ^ Space
        {0x0A, 0, 0x07, 0, "^x"},                // ^ x: no composition
        {0x18, 0, 0x00, 0, "á"},                 // ´ a
        {0x18, kUCShiftKeyState, 0x20, 0, "ù"},  // ` u
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::uint32_t dead = 0;
        EXPECT_EQ(translate(c.dead_code, c.dead_state, dead), "");
        EXPECT_NE(dead, 0u);
        EXPECT_EQ(translate(c.next, c.next_state, dead), c.expected);
        EXPECT_EQ(dead, 0u);
    }
    // Without dead keys, or for display, the dead key gives its own character.
    std::uint32_t dead = 0;
    EXPECT_EQ(translate(0x0A, 0, dead, kUCKeyTranslateNoDeadKeysMask), "^");
    EXPECT_EQ(translate(0x0A, 0, dead, 0, kUCKeyActionDisplay), "^");
    EXPECT_EQ(dead, 0u);
}

TEST_F(KeyboardLayout, LayoutsDifferWhereTheKeyboardsDo) {
    struct Case {
        std::string_view source;
        std::uint16_t code;
        std::uint32_t state;
        std::string expected;
    };
    const Case cases[] = {
        {kInputSourceUS, 0x06, 0, "z"},
        {kInputSourceGerman, 0x06, 0, "y"},
        {kInputSourceUS, 0x10, 0, "y"},
        {kInputSourceGerman, 0x10, 0, "z"},
        {kInputSourceGerman, 0x29, 0, "ö"},
        {kInputSourceGerman, 0x25, kUCOptionKeyState, "@"},
        {kInputSourceUS, 0x00, kUCAlphaLockState, "A"},
        {kInputSourceUS, 0x12, kUCAlphaLockState, "1"},
        {kInputSourceUS, 0x00, kUCControlKeyState, "\x01"},
        {kInputSourceUS, 0x34, 0, ""},
        // An input method types on the US layout.
        {kInputSourceComposing, 0x06, 0, "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.code));
        macos::testing::select_input_source(c.source);
        std::uint32_t dead = 0;
        EXPECT_EQ(translate(c.code, c.state, dead), c.expected);
    }
}

TEST_F(KeyboardLayout, KeyEventsCarryTheCharactersOfTheCurrentSource) {
    macos::testing::select_input_source(kInputSourceGerman);
    NSEvent dead = keyEventWithKeyCode(NSEventTypeKeyDown, 0x0A, 0, false);
    EXPECT_EQ(dead.characters, "");
    EXPECT_EQ(dead.charactersIgnoringModifiers, "");
    NSEvent e = keyEventWithKeyCode(NSEventTypeKeyDown, 0x0E, NSEventModifierFlagShift, false);
    EXPECT_EQ(e.characters, "Ê");
    NSEvent option_l = keyEventWithKeyCode(NSEventTypeKeyDown, 0x25, NSEventModifierFlagOption, false);
    EXPECT_EQ(option_l.characters, "@");
    EXPECT_EQ(option_l.charactersIgnoringModifiers, "l");
    EXPECT_EQ(keyEventWithKeyCode(NSEventTypeKeyDown, 0x7E, 0, false).characters, "\uF700");
    EXPECT_EQ(keyEventWithKeyCode(NSEventTypeKeyDown, 0x79, 0, false).characters, "\uF72D");
    EXPECT_TRUE(keyEventWithKeyCode(NSEventTypeFlagsChanged, 0x38, NSEventModifierFlagShift, false).characters.empty());

    auto stroke = keyStrokeForCharacter(U'Ö');
    ASSERT_TRUE(stroke.has_value());
    EXPECT_EQ(stroke->keyCode, 0x29);
    EXPECT_EQ(stroke->modifierFlags, NSEventModifierFlagShift);
    EXPECT_FALSE(keyStrokeForCharacter(U'日').has_value());
}

TEST_F(KeyboardLayout, UnknownSourcesAndBadArgumentsAreRefused) {
    EXPECT_EQ(TISCopyInputSourceWithID("com.example.none"), nullptr);
    EXPECT_EQ(TISSelectInputSource(nullptr), paramErr);
    std::uint32_t dead = 0;
    UniCharCount length = 0;
    EXPECT_EQ(UCKeyTranslate(nullptr, 0, kUCKeyActionDown, 0, 0, 0, &dead, 0, &length, nullptr), paramErr);
    macos::testing::select_input_source(kInputSourceGerman);
    TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
    auto* layout = reinterpret_cast<const UCKeyboardLayout*>(
        CFDataGetBytePtr(static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData))));
    UniChar one[1];
    // ^ then x makes two characters, more than the buffer holds.
    EXPECT_EQ(UCKeyTranslate(layout, 0x0A, kUCKeyActionDown, 0, 0, 0, &dead, 1, &length, one), noErr);
    EXPECT_EQ(UCKeyTranslate(layout, 0x07, kUCKeyActionDown, 0, 0, 0, &dead, 1, &length, one), kUCOutputBufferTooSmall);
    CFRelease(source);
}

}  // namespace

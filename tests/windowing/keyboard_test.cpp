#include "windowing/keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

using kesh::keyboard::KeyCode;
using kesh::keyboard::KeyCodeKind;
using kesh::keyboard::NativeKeyCode;

TEST(KeyCodeFromScancode, MapsTheVirtualKeyTable) {
    struct Row {
        uint16_t code;
        KeyCodeKind kind;
    };
    const Row rows[] = {
        {0x00, KeyCodeKind::KeyA},        {0x0A, KeyCodeKind::Backquote},  {0x32, KeyCodeKind::Backquote},
        {0x16, KeyCodeKind::Digit6},      {0x17, KeyCodeKind::Digit5},     {0x1D, KeyCodeKind::Digit0},
        {0x24, KeyCodeKind::Enter},       {0x36, KeyCodeKind::SuperRight}, {0x37, KeyCodeKind::SuperLeft},
        {0x3F, KeyCodeKind::Fn},          {0x40, KeyCodeKind::F17},        {0x49, KeyCodeKind::AudioVolumeDown},
        {0x4C, KeyCodeKind::NumpadEnter}, {0x5D, KeyCodeKind::IntlYen},    {0x63, KeyCodeKind::F3},
        {0x72, KeyCodeKind::Insert},      {0x75, KeyCodeKind::Delete},     {0x7A, KeyCodeKind::F1},
        {0x7E, KeyCodeKind::ArrowUp},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(KeyCode::from_scancode(row.code), KeyCode(row.kind)) << "code 0x" << std::hex << row.code;
    }
}

TEST(KeyCodeFromScancode, GapsAndHighCodesAreUnidentifiedWithTheCode) {
    for (uint16_t code :
         {0x34, 0x42, 0x44, 0x46, 0x48, 0x4A, 0x4D, 0x5E, 0x5F, 0x66, 0x68, 0x6C, 0x6E, 0x70, 0x7F, 0xFFFF}) {
        KeyCode k = KeyCode::from_scancode(code);
        EXPECT_EQ(k, KeyCode::unidentified(NativeKeyCode::macos(code))) << "code 0x" << std::hex << code;
    }
}

TEST(KeyCode, UnidentifiedCodesOfDifferentPlatformsDiffer) {
    KeyCode mac = KeyCode::unidentified(NativeKeyCode::macos(5));
    KeyCode win = KeyCode::unidentified(NativeKeyCode::windows(5));
    EXPECT_NE(mac, win);
    std::unordered_set<KeyCode> set{mac, win, KeyCode::unidentified(NativeKeyCode::macos(5))};
    EXPECT_EQ(set.size(), 2u);
}

// Each member's name is its own, told apart from every other, and members sit where their
// groups begin and end in the order of declaration (the order in which keys compare).
TEST(KeyVocabulary, HasEveryMemberInDeclarationOrder) {
    using kesh::keyboard::key_code_name;
    using kesh::keyboard::named_key_name;
    using kesh::keyboard::NamedKey;
    constexpr int kKeyCodes = 195;  // Unidentified and 194 named physical keys
    constexpr int kNamedKeys = 305;
    EXPECT_EQ(static_cast<int>(KeyCodeKind::F35) + 1, kKeyCodes);
    EXPECT_EQ(static_cast<int>(NamedKey::F35) + 1, kNamedKeys);

    std::set<std::string_view> key_code_names;
    for (int i = 0; i < kKeyCodes; ++i) {
        std::string_view name = key_code_name(static_cast<KeyCodeKind>(i));
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_TRUE(key_code_names.insert(name).second) << name << " twice";
    }
    std::set<std::string_view> named_key_names;
    for (int i = 0; i < kNamedKeys; ++i) {
        std::string_view name = named_key_name(static_cast<NamedKey>(i));
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_TRUE(named_key_names.insert(name).second) << name << " twice";
    }

    const std::pair<int, std::string_view> key_codes[] = {
        {0, "Unidentified"}, {1, "Backquote"},   {51, "Slash"},  {52, "AltLeft"}, {65, "Tab"},
        {66, "Convert"},     {73, "NonConvert"}, {74, "Delete"}, {85, "NumLock"}, {115, "NumpadSubtract"},
        {116, "Escape"},     {159, "Katakana"},  {160, "F1"},    {194, "F35"},
    };
    for (const auto& [position, name] : key_codes)
        EXPECT_EQ(key_code_name(static_cast<KeyCodeKind>(position)), name) << position;
    const std::pair<int, std::string_view> named_keys[] = {
        {0, "Alt"}, {12, "Super"}, {13, "Enter"}, {269, "ZoomToggle"}, {270, "F1"}, {304, "F35"},
    };
    for (const auto& [position, name] : named_keys)
        EXPECT_EQ(named_key_name(static_cast<NamedKey>(position)), name) << position;
}

}  // namespace

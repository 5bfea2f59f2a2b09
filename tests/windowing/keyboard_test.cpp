#include "windowing/keyboard.h"

#include <gtest/gtest.h>

#include <unordered_set>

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

TEST(KeyVocabulary, HasEveryMemberInDeclarationOrder) {
    EXPECT_EQ(static_cast<int>(KeyCodeKind::F35) + 1, 195);
    EXPECT_EQ(static_cast<int>(kesh::keyboard::NamedKey::F35) + 1 + 3, 308);
    EXPECT_EQ(kesh::keyboard::key_code_name(KeyCodeKind::IntlRo), "IntlRo");
    EXPECT_EQ(kesh::keyboard::named_key_name(kesh::keyboard::NamedKey::TVInputHDMI4), "TVInputHDMI4");
}

}  // namespace

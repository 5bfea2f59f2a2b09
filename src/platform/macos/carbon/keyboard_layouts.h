#pragma once
// The layout data behind the keyboard input sources: per key code the output of the four
// levels (plain, Shift, Option, Shift+Option), some of them dead keys, and what each dead key
// makes of the key that follows. Internal to the stand-in.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace macos {

struct KeyOutput {
    std::u16string text;  // empty: the key gives nothing at this level
    int dead = -1;        // index of the dead key this level starts, or -1
};

struct DeadKey {
    char16_t terminator;                        // what it gives alone (or followed by Space)
    std::map<char16_t, char16_t> compositions;  // following character -> composed character
};

struct UCKeyboardLayout {
    std::string_view name;
    std::array<std::array<KeyOutput, 4>, 128> keys;  // [key code][level]
    std::vector<DeadKey> dead_keys;
};

const UCKeyboardLayout& us_layout();
const UCKeyboardLayout& german_layout();

}  // namespace macos

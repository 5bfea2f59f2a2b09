#include "platform/macos/carbon/keyboard_layouts.h"

#include <cstdint>

namespace macos {
namespace {

enum Level { kPlain = 0, kShift = 1, kOption = 2, kShiftOption = 3 };

struct CharacterKey {
    std::uint16_t code;
    const char16_t* plain;
    const char16_t* shift;
};

class Builder {
public:
    explicit Builder(std::string_view name) { layout_.name = name; }

    // A key that gives the same at every level.
    void same(std::uint16_t code, std::u16string_view text) {
        for (auto& level : layout_.keys[code]) level.text = text;
    }
    // A character key; its Option levels repeat these until option() sets them.
    void character(const CharacterKey& k) {
        auto& levels = layout_.keys[k.code];
        levels[kPlain].text = levels[kOption].text = k.plain;
        levels[kShift].text = levels[kShiftOption].text = k.shift;
    }
    void option(std::uint16_t code, std::u16string_view option, std::u16string_view shift_option) {
        layout_.keys[code][kOption].text = option;
        layout_.keys[code][kShiftOption].text = shift_option;
    }
    int dead_key(char16_t terminator, std::map<char16_t, char16_t> compositions) {
        compositions[u' '] = terminator;
        layout_.dead_keys.push_back(DeadKey{terminator, std::move(compositions)});
        return static_cast<int>(layout_.dead_keys.size()) - 1;
    }
    void dead_at(std::uint16_t code, Level level, int dead) {
        auto& out = layout_.keys[code][level];
        out.dead = dead;
        out.text = std::u16string(1, layout_.dead_keys[static_cast<size_t>(dead)].terminator);
    }

    // Return, Tab, Space, Delete, Escape, the numeric pad, function and navigation keys.
    void common_keys(char16_t numpad_decimal) {
        same(0x24, u"\r");
        same(0x30, u"\t");
        same(0x31, u" ");
        same(0x33, u"\x08");
        same(0x35, u"\x1b");
        same(0x4C, u"\x03");
        same(0x41, std::u16string(1, numpad_decimal));
        same(0x43, u"*");
        same(0x45, u"+");
        same(0x47, u"\x1b");
        same(0x4B, u"/");
        same(0x4E, u"-");
        same(0x51, u"=");
        const std::uint16_t numpad_digits[] = {0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C};
        for (int d = 0; d < 10; ++d) same(numpad_digits[d], std::u16string(1, static_cast<char16_t>(u'0' + d)));
        for (std::uint16_t f : {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D,
                                0x67, 0x6F, 0x69, 0x6B, 0x71, 0x6A, 0x40, 0x4F, 0x50, 0x5A})
            same(f, u"\x10");
        same(0x7B, u"\x1c");
        same(0x7C, u"\x1d");
        same(0x7E, u"\x1e");
        same(0x7D, u"\x1f");
        same(0x73, u"\x01");
        same(0x77, u"\x04");
        same(0x74, u"\x0b");
        same(0x79, u"\x0c");
        same(0x75, u"\x7f");
        same(0x72, u"\x05");
    }

    UCKeyboardLayout take() { return std::move(layout_); }

private:
    UCKeyboardLayout layout_{};
};

// Keys whose letters are the same on both layouts.
constexpr CharacterKey kSharedLetters[] = {
    {0x00, u"a", u"A"}, {0x01, u"s", u"S"}, {0x02, u"d", u"D"}, {0x03, u"f", u"F"}, {0x04, u"h", u"H"},
    {0x05, u"g", u"G"}, {0x07, u"x", u"X"}, {0x08, u"c", u"C"}, {0x09, u"v", u"V"}, {0x0B, u"b", u"B"},
    {0x0C, u"q", u"Q"}, {0x0D, u"w", u"W"}, {0x0E, u"e", u"E"}, {0x0F, u"r", u"R"}, {0x11, u"t", u"T"},
    {0x1F, u"o", u"O"}, {0x20, u"u", u"U"}, {0x22, u"i", u"I"}, {0x23, u"p", u"P"}, {0x25, u"l", u"L"},
    {0x26, u"j", u"J"}, {0x28, u"k", u"K"}, {0x2D, u"n", u"N"}, {0x2E, u"m", u"M"}, {0x12, u"1", u"!"},
    {0x15, u"4", u"$"}, {0x17, u"5", u"%"},
};

const std::map<char16_t, char16_t> kCircumflex = {{u'a', u'â'}, {u'e', u'ê'}, {u'i', u'î'}, {u'o', u'ô'}, {u'u', u'û'},
                                                  {u'A', u'Â'}, {u'E', u'Ê'}, {u'I', u'Î'}, {u'O', u'Ô'}, {u'U', u'Û'}};
const std::map<char16_t, char16_t> kAcute = {{u'a', u'á'}, {u'e', u'é'}, {u'i', u'í'}, {u'o', u'ó'}, {u'u', u'ú'},
                                             {u'A', u'Á'}, {u'E', u'É'}, {u'I', u'Í'}, {u'O', u'Ó'}, {u'U', u'Ú'}};
const std::map<char16_t, char16_t> kGrave = {{u'a', u'à'}, {u'e', u'è'}, {u'i', u'ì'}, {u'o', u'ò'}, {u'u', u'ù'},
                                             {u'A', u'À'}, {u'E', u'È'}, {u'I', u'Ì'}, {u'O', u'Ò'}, {u'U', u'Ù'}};
const std::map<char16_t, char16_t> kDiaeresis = {{u'a', u'ä'}, {u'o', u'ö'}, {u'u', u'ü'}, {u'A', u'Ä'},
                                                 {u'O', u'Ö'}, {u'U', u'Ü'}, {u'e', u'ë'}, {u'i', u'ï'}};
const std::map<char16_t, char16_t> kTilde = {{u'a', u'ã'}, {u'o', u'õ'}, {u'n', u'ñ'},
                                             {u'A', u'Ã'}, {u'O', u'Õ'}, {u'N', u'Ñ'}};

UCKeyboardLayout make_us() {
    Builder b("U.S.");
    b.common_keys(u'.');
    for (const auto& k : kSharedLetters) b.character(k);
    constexpr CharacterKey keys[] = {
        {0x06, u"z", u"Z"}, {0x10, u"y", u"Y"},  {0x0A, u"§", u"±"}, {0x13, u"2", u"@"}, {0x14, u"3", u"#"},
        {0x16, u"6", u"^"}, {0x18, u"=", u"+"},  {0x19, u"9", u"("}, {0x1A, u"7", u"&"}, {0x1B, u"-", u"_"},
        {0x1C, u"8", u"*"}, {0x1D, u"0", u")"},  {0x1E, u"]", u"}"}, {0x21, u"[", u"{"}, {0x27, u"'", u"\""},
        {0x29, u";", u":"}, {0x2A, u"\\", u"|"}, {0x2B, u",", u"<"}, {0x2C, u"/", u"?"}, {0x2F, u".", u">"},
        {0x32, u"`", u"~"},
    };
    for (const auto& k : keys) b.character(k);
    b.option(0x00, u"å", u"Å");
    b.option(0x01, u"ß", u"Í");
    b.option(0x1F, u"ø", u"Ø");
    b.option(0x08, u"ç", u"Ç");
    b.dead_at(0x0E, kOption, b.dead_key(u'´', kAcute));
    b.dead_at(0x20, kOption, b.dead_key(u'¨', kDiaeresis));
    b.dead_at(0x22, kOption, b.dead_key(u'ˆ', kCircumflex));
    b.dead_at(0x2D, kOption, b.dead_key(u'˜', kTilde));
    b.dead_at(0x32, kOption, b.dead_key(u'`', kGrave));
    return b.take();
}

UCKeyboardLayout make_german() {
    Builder b("German");
    b.common_keys(u',');
    for (const auto& k : kSharedLetters) b.character(k);
    constexpr CharacterKey keys[] = {
        {0x06, u"y", u"Y"}, {0x10, u"z", u"Z"}, {0x13, u"2", u"\""}, {0x14, u"3", u"§"}, {0x16, u"6", u"&"},
        {0x19, u"9", u")"}, {0x1A, u"7", u"/"}, {0x1B, u"ß", u"?"},  {0x1C, u"8", u"("}, {0x1D, u"0", u"="},
        {0x1E, u"+", u"*"}, {0x21, u"ü", u"Ü"}, {0x27, u"ä", u"Ä"},  {0x29, u"ö", u"Ö"}, {0x2A, u"#", u"'"},
        {0x2B, u",", u";"}, {0x2C, u"-", u"_"}, {0x2F, u".", u":"},  {0x32, u"<", u">"},
    };
    for (const auto& k : keys) b.character(k);
    b.option(0x25, u"@", u"@");
    b.option(0x0E, u"€", u"€");
    b.option(0x17, u"[", u"[");
    b.option(0x16, u"]", u"]");
    b.option(0x1A, u"|", u"\\");
    b.option(0x1C, u"{", u"{");
    b.option(0x19, u"}", u"}");
    int circumflex = b.dead_key(u'^', kCircumflex);
    b.character({0x0A, u"^", u"°"});
    b.dead_at(0x0A, kPlain, circumflex);
    b.dead_at(0x18, kPlain, b.dead_key(u'´', kAcute));
    b.dead_at(0x18, kShift, b.dead_key(u'`', kGrave));
    return b.take();
}

}  // namespace

const UCKeyboardLayout& us_layout() {
    static const UCKeyboardLayout layout = make_us();
    return layout;
}

const UCKeyboardLayout& german_layout() {
    static const UCKeyboardLayout layout = make_german();
    return layout;
}

}  // namespace macos

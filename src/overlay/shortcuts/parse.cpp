#include "overlay/shortcuts/parse.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "support/unicode_case.h"

namespace pellory_host::shortcuts {
namespace {

using shell::global_shortcut::HotKey;
using shell::global_shortcut::Modifiers;

enum class Modifier { Alt, Control, Shift, Command };

constexpr std::array<std::pair<std::string_view, Modifier>, 8> kModifiers{{
    {"ALT", Modifier::Alt},
    {"OPTION", Modifier::Alt},
    {"CTRL", Modifier::Control},
    {"CONTROL", Modifier::Control},
    {"SHIFT", Modifier::Shift},
    {"CMD", Modifier::Command},
    {"COMMAND", Modifier::Command},
    {"META", Modifier::Command},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kNamedKeys{{
    {"TAB", "Tab"},
    {"SPACE", "Space"},
    {"ENTER", "Enter"},
    {"ESCAPE", "Escape"},
    {"DELETE", "Delete"},
    {"BACKSPACE", "Backspace"},
    {"ARROWUP", "ArrowUp"},
    {"ARROWDOWN", "ArrowDown"},
    {"ARROWLEFT", "ArrowLeft"},
    {"ARROWRIGHT", "ArrowRight"},
}};

// The Unicode White_Space code point at text[i], as its length in bytes; 0 when there is none.
size_t white_space_at(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    unsigned char c = byte(i);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;    // U+1680
    if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;    // U+3000
    if (c == 0xE2 && byte(i + 1) == 0x80) {
        unsigned char d = byte(i + 2);
        // U+2000..U+200A, U+2028, U+2029, U+202F
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;  // U+205F
    return 0;
}

// Length of the White_Space code point that ends text (0 when none).
size_t white_space_before(std::string_view text) {
    for (size_t len : {size_t{1}, size_t{2}, size_t{3}}) {
        if (text.size() < len) break;
        if (white_space_at(text, text.size() - len) == len) return len;
    }
    return 0;
}

std::string trimmed_upper(std::string_view part) {
    while (size_t n = part.empty() ? 0 : white_space_at(part, 0)) part.remove_prefix(n);
    while (size_t n = white_space_before(part)) part.remove_suffix(n);
    return support::unicode::to_upper(part);
}

std::optional<Modifier> modifier_named(std::string_view part) {
    for (const auto& [name, modifier] : kModifiers)
        if (name == part) return modifier;
    return std::nullopt;
}

std::optional<std::string> key_named(std::string_view part) {
    if (part.size() == 1 && part[0] >= 'A' && part[0] <= 'Z') return "Key" + std::string(part);
    if (part.size() == 1 && part[0] >= '0' && part[0] <= '9') return "Digit" + std::string(part);
    if (part.size() >= 2 && part.size() <= 3 && part[0] == 'F' && part[1] >= '1' && part[1] <= '9') {
        // F1 to F12, without a leading zero.
        int n = part[1] - '0';
        if (part.size() == 3) {
            if (part[2] < '0' || part[2] > '9') return std::nullopt;
            n = n * 10 + (part[2] - '0');
        }
        if (n >= 1 && n <= 12) return std::string(part);
        return std::nullopt;
    }
    for (const auto& [name, code] : kNamedKeys)
        if (name == part) return std::string(code);
    return std::nullopt;
}

void add(Modifiers& set, Modifier modifier) {
    switch (modifier) {
        case Modifier::Alt:
            set.alt = true;
            break;
        case Modifier::Control:
            set.control = true;
            break;
        case Modifier::Shift:
            set.shift = true;
            break;
        case Modifier::Command:
            set.command = true;
            break;
    }
}

std::vector<std::string_view> cut_at_plus(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t plus = text.find('+', start);
        parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) return parts;
        start = plus + 1;
    }
}

}  // namespace

support::Expected<HotKey, std::string> parse_shortcut(std::string_view text) {
    HotKey hotkey;
    bool have_key = false;
    for (std::string_view raw : cut_at_plus(text)) {
        std::string part = trimmed_upper(raw);
        if (auto modifier = modifier_named(part)) {
            add(hotkey.modifiers, *modifier);
            continue;
        }
        if (have_key)
            return support::unexpected("Invalid shortcut component: '" + part + "' in '" + std::string(text) + "'");
        auto code = key_named(part);
        if (!code) return support::unexpected("Unknown key: " + part);
        hotkey.code = std::move(*code);
        have_key = true;
    }
    if (!have_key) return support::unexpected(std::string("No key specified in shortcut"));
    return hotkey;
}

}  // namespace pellory_host::shortcuts

#include "context/configuration.h"

#include <array>
#include <charconv>

#include "support/fatal.h"

namespace context {
namespace {

constexpr uint32_t kIconSide = 32;

// A plain round mark on a transparent ground, made once at compile time.
constexpr std::array<unsigned char, kIconSide * kIconSide * 4> make_icon() {
    std::array<unsigned char, kIconSide * kIconSide * 4> px{};
    for (uint32_t y = 0; y < kIconSide; ++y) {
        for (uint32_t x = 0; x < kIconSide; ++x) {
            int dx = static_cast<int>(x) * 2 - 31, dy = static_cast<int>(y) * 2 - 31;
            bool inside = dx * dx + dy * dy <= 28 * 28;
            size_t i = (y * kIconSide + x) * 4;
            px[i] = 0x3a;
            px[i + 1] = 0x5b;
            px[i + 2] = 0xd9;
            px[i + 3] = inside ? 0xff : 0x00;
        }
    }
    return px;
}
constexpr auto kIcon = make_icon();

std::optional<uint64_t> number(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<shell::SemanticVersion> parse_semantic_version(std::string_view text) {
    shell::SemanticVersion v;
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        if (v.build.empty()) return std::nullopt;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (v.pre.empty()) return std::nullopt;
        text = text.substr(0, dash);
    }
    std::array<uint64_t*, 3> parts{&v.major, &v.minor, &v.patch};
    for (size_t i = 0; i < parts.size(); ++i) {
        size_t dot = i + 1 < parts.size() ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        auto n = number(text.substr(0, dot));
        if (!n) return std::nullopt;
        *parts[i] = *n;
        text = dot < text.size() ? text.substr(dot + 1) : std::string_view{};
    }
    return v;
}

nlohmann::json configuration() {
    using nlohmann::json;
    return json{
        {"product_name", kProductName},
        {"version", kVersion},
        {"identifier", kIdentifier},
        {"plugins", json::object()},
        {"app", {{"windows", json::array()}, {"macos_private_api", true}, {"with_global_api", true}}},
        {"build", {{"dev_url", kDevUrl}, {"frontend_dist", kFrontendDist}}},
        {"bundle",
         {{"icon",
           {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}},
          {"resources", json::object()},
          {"files", json::object()},
          {"macos", {{"minimum_system_version", "10.13"}, {"files", json::object()}}},
          {"ios", {{"minimum_system_version", "14.0"}}}}},
    };
}

shell::SecurityConfig security_configuration() { return shell::SecurityConfig{}; }

shell::PackageInfo package_info() {
    auto version = parse_semantic_version(kVersion);
    PELLORY_CHECK(version.has_value(), "the built-in version text does not parse");
    return shell::PackageInfo{std::string(kProductName), *version, "Vellorane", kProductName, "pellory-host"};
}

shell::Icon default_window_icon() { return shell::Icon{kIcon, kIconSide, kIconSide}; }

}  // namespace context

#pragma once
// An absolute URL, parsed from text; keeps its serialized form.

#include <optional>
#include <string>
#include <string_view>

namespace kesh::event {

class Url {
public:
    // Parses an absolute URL; nullopt (with a reason in *error, when given) if it is not one.
    static std::optional<Url> parse(std::string_view text, std::string* error = nullptr);

    const std::string& as_str() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

private:
    std::string text_;
    std::string scheme_;
};

}  // namespace kesh::event

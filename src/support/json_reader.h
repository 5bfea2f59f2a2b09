#pragma once
// A strict JSON reader that keeps the position at which it stopped, so that every rejection can
// name it, and that checks a value without building it where only its text is wanted.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support::json_reader {

using Value = nlohmann::json;                                // objects are held ordered by name; a later duplicate wins
using Members = std::vector<std::pair<std::string, Value>>;  // an object as written, duplicates kept

inline constexpr int kMaxDepth = 128;

struct ParseError {
    std::string message;
    size_t consumed;  // bytes read when the reader stopped
};

// Reads JSON text step by step. Every call that returns false has set error().
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // From here on the text is read as JavaScript's JSON reading takes it, which accepts what
    // this reader otherwise refuses: the escape of an unpaired UTF-16 surrogate is kept as that
    // code unit, in its three-byte generalized UTF-8 form (so that strings compare as sequences
    // of code units: "\uD800" and "\ud800" are one string); arrays and objects nest to any depth
    // (those deeper than kMaxDepth are checked without recursion and held empty); a number past
    // the floating-point range is an infinity. Duplicate names are the caller's to take.
    void read_as_page() { as_page_ = true; }
    bool as_page() const { return as_page_; }

    void skip_whitespace();
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void advance() { ++pos_; }
    size_t position() const { return pos_; }

    // One value of any kind; depth is the nesting level of the value's container (0 at the top).
    bool read_value(Value& out, int depth);
    // An object whose opening brace is next, keeping its members in order with duplicates.
    bool read_object_members(Members& out, int depth);
    // An object whose opening brace is next, depth as for read_value. For each member,
    // read_member(name) is called with the cursor after the colon; it reads the member's value
    // and returns false once it has set an error.
    template <class ReadMember>
    bool read_object(int depth, ReadMember&& read_member);
    bool read_string(std::string& out);
    // Checks one value as read_value does, building nothing; the value's text is what lies
    // between the positions before and after the call.
    bool skip_value(int depth);

    // Sets the error at the byte under the cursor (consumed counts it) or at the end of input.
    bool fail_here(std::string message);
    bool fail_at_end(std::string message);
    bool fail_consumed(std::string message, size_t consumed);

    const ParseError& error() const { return *error_; }

private:
    bool read_number(Value& out);
    bool read_literal(std::string_view word);
    bool read_array(Value& out, int depth);
    // An array whose opening bracket is next, depth as for read_value; read_element() reads
    // each element (at depth + 1) and returns false once it has set an error.
    template <class ReadElement>
    bool read_elements(int depth, ReadElement&& read_element);
    bool read_hex4(unsigned& out);
    // In the page's reading: a container deeper than kMaxDepth, whose opening bracket is next,
    // checked with a stack of its own instead of recursion.
    bool skip_nested();
    bool nested_too_deep(int depth) const {
        return as_page_ && depth + 1 > kMaxDepth && !at_end() && (peek() == '[' || peek() == '{');
    }
    // Whether the escape of a low surrogate comes next.
    bool low_surrogate_escape_next() const;
    // Reads a string whose opening quote is next, appending its decoded text to *out when out
    // is given and only checking it otherwise.
    bool scan_string(std::string* out);

    std::string_view text_;
    size_t pos_ = 0;
    std::optional<ParseError> error_;
    bool as_page_ = false;
};

template <class ReadMember>
bool Reader::read_object(int depth, ReadMember&& read_member) {
    if (depth + 1 > kMaxDepth) return fail_here("recursion limit exceeded");
    advance();
    skip_whitespace();
    if (at_end()) return fail_at_end("EOF while parsing an object");
    if (peek() == '}') {
        advance();
        return true;
    }
    while (true) {
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing an object");
        if (peek() != '"') return fail_here("key must be a string");
        std::string name;
        if (!read_string(name)) return false;
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing an object");
        if (peek() != ':') return fail_here("expected `:`");
        advance();
        if (!read_member(std::move(name))) return false;
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing an object");
        if (peek() == '}') {
            advance();
            return true;
        }
        if (peek() != ',') return fail_here("expected `,` or `}`");
        advance();
        skip_whitespace();
        if (!at_end() && peek() == '}') return fail_here("trailing comma");
    }
}

}  // namespace support::json_reader

#include "support/json_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "support/text_scan.h"
#include "support/utf8.h"

namespace support::json_reader {
namespace {

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit of either case; false for any other character.
bool hex_digit(char c, unsigned& value) {
    if (c >= '0' && c <= '9')
        value = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = static_cast<unsigned>(c - 'A' + 10);
    else
        return false;
    return true;
}

}  // namespace

void Reader::skip_whitespace() {
    while (pos_ < text_.size() && is_whitespace(text_[pos_])) ++pos_;
}

bool Reader::fail_consumed(std::string message, size_t consumed) {
    if (!error_) error_ = ParseError{std::move(message), consumed};
    return false;
}
bool Reader::fail_here(std::string message) {
    return fail_consumed(std::move(message), std::min(pos_ + 1, text_.size()));
}
bool Reader::fail_at_end(std::string message) { return fail_consumed(std::move(message), text_.size()); }

bool Reader::read_value(Value& out, int depth) {
    skip_whitespace();
    if (at_end()) return fail_at_end("EOF while parsing a value");
    if (nested_too_deep(depth)) {
        out = peek() == '[' ? Value::array() : Value::object();
        return skip_nested();
    }
    switch (peek()) {
        case 'n':
            if (!read_literal("null")) return false;
            out = Value(nullptr);
            return true;
        case 't':
            if (!read_literal("true")) return false;
            out = Value(true);
            return true;
        case 'f':
            if (!read_literal("false")) return false;
            out = Value(false);
            return true;
        case '"': {
            std::string s;
            if (!read_string(s)) return false;
            out = Value(std::move(s));
            return true;
        }
        case '[':
            return read_array(out, depth);
        case '{': {
            Members members;
            if (!read_object_members(members, depth)) return false;
            out = Value::object();
            for (auto& [name, value] : members) out[name] = std::move(value);
            return true;
        }
        default:
            if (peek() == '-' || is_digit(peek())) return read_number(out);
            return fail_here("expected value");
    }
}

bool Reader::read_literal(std::string_view word) {
    for (char c : word) {
        if (at_end()) return fail_at_end("EOF while parsing a value");
        if (peek() != c) return fail_here("expected ident");
        advance();
    }
    return true;
}

bool Reader::read_number(Value& out) {
    size_t start = pos_;
    bool negative = false;
    if (peek() == '-') {
        negative = true;
        advance();
        if (at_end()) return fail_at_end("EOF while parsing a value");
        if (!is_digit(peek())) return fail_here("invalid number");
    }
    bool integral = true;
    if (peek() == '0') {
        advance();
        if (!at_end() && is_digit(peek())) return fail_here("invalid number");
    } else {
        while (!at_end() && is_digit(peek())) advance();
    }
    if (!at_end() && peek() == '.') {
        integral = false;
        advance();
        if (at_end()) return fail_at_end("EOF while parsing a value");
        if (!is_digit(peek())) return fail_here("invalid number");
        while (!at_end() && is_digit(peek())) advance();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
        integral = false;
        advance();
        if (!at_end() && (peek() == '+' || peek() == '-')) advance();
        if (at_end()) return fail_at_end("EOF while parsing a value");
        if (!is_digit(peek())) return fail_here("invalid number");
        while (!at_end() && is_digit(peek())) advance();
    }
    std::string_view literal = text_.substr(start, pos_ - start);
    if (integral) {
        std::string_view magnitude = negative ? literal.substr(1) : literal;
        uint64_t u = 0;
        auto res = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), u);
        if (res.ec == std::errc()) {
            if (!negative) {
                out = Value(u);
                return true;
            }
            constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
            if (u != 0 && u <= kMinMagnitude) {
                out = Value(u == kMinMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(u));
                return true;
            }
        }
    }
    std::string copy(literal);
    errno = 0;
    double d = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(d) && !as_page_) return fail_consumed("number out of range", pos_);
    out = Value(d);
    return true;
}

bool Reader::low_surrogate_escape_next() const {
    if (text_.size() - pos_ < 6 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return false;
    unsigned unit = 0;
    for (size_t i = pos_ + 2; i < pos_ + 6; ++i) {
        unsigned v;
        if (!hex_digit(text_[i], v)) return false;
        unit = unit * 16 + v;
    }
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool Reader::read_hex4(unsigned& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return fail_at_end("EOF while parsing a string");
        unsigned v;
        if (!hex_digit(peek(), v)) return fail_here("invalid escape");
        out = out * 16 + v;
        advance();
    }
    return true;
}

bool Reader::read_string(std::string& out) { return scan_string(&out); }

bool Reader::scan_string(std::string* out) {
    advance();  // the opening quote
    while (true) {
        if (at_end()) return fail_at_end("EOF while parsing a string");
        unsigned char c = static_cast<unsigned char>(peek());
        if (c == '"') {
            advance();
            return true;
        }
        if (c >= 0x20 && c < 0x80 && c != '\\') {
            // A run of plain ASCII characters is copied at once.
            const size_t end = text_scan::json_plain_end(text_, pos_ + 1, true);
            if (out) out->append(text_.substr(pos_, end - pos_));
            pos_ = end;
            continue;
        }
        if (c < 0x20) return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (c == '\\') {
            advance();
            if (at_end()) return fail_at_end("EOF while parsing a string");
            char e = peek();
            advance();
            switch (e) {
                case '"':
                    if (out) out->push_back('"');
                    break;
                case '\\':
                    if (out) out->push_back('\\');
                    break;
                case '/':
                    if (out) out->push_back('/');
                    break;
                case 'b':
                    if (out) out->push_back('\b');
                    break;
                case 'f':
                    if (out) out->push_back('\f');
                    break;
                case 'n':
                    if (out) out->push_back('\n');
                    break;
                case 'r':
                    if (out) out->push_back('\r');
                    break;
                case 't':
                    if (out) out->push_back('\t');
                    break;
                case 'u': {
                    unsigned cp;
                    if (!read_hex4(cp)) return false;
                    if (as_page_ && cp >= 0xD800 && cp <= 0xDFFF && !(cp <= 0xDBFF && low_surrogate_escape_next())) {
                        if (out) utf8::append(*out, cp);  // the code unit alone, as the page holds it
                        break;
                    }
                    if (cp >= 0xDC00 && cp <= 0xDFFF)
                        return fail_consumed("lone leading surrogate in hex escape", pos_);
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (at_end()) return fail_at_end("EOF while parsing a string");
                        if (peek() != '\\') return fail_here("unexpected end of hex escape");
                        advance();
                        if (at_end()) return fail_at_end("EOF while parsing a string");
                        if (peek() != 'u') return fail_here("unexpected end of hex escape");
                        advance();
                        unsigned low;
                        if (!read_hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF)
                            return fail_consumed("lone leading surrogate in hex escape", pos_);
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (out) utf8::append(*out, cp);
                    break;
                }
                default:
                    return fail_consumed("invalid escape", pos_);
            }
            continue;
        }
        size_t len = support::utf8::sequence_length(text_, pos_);
        if (len == 0) return fail_here("invalid unicode code point");
        if (out) out->append(text_.substr(pos_, len));
        pos_ += len;
    }
}

template <class ReadElement>
bool Reader::read_elements(int depth, ReadElement&& read_element) {
    if (depth + 1 > kMaxDepth) return fail_here("recursion limit exceeded");
    advance();
    skip_whitespace();
    if (at_end()) return fail_at_end("EOF while parsing a list");
    if (peek() == ']') {
        advance();
        return true;
    }
    while (true) {
        if (!read_element()) return false;
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing a list");
        if (peek() == ']') {
            advance();
            return true;
        }
        if (peek() != ',') return fail_here("expected `,` or `]`");
        advance();
        skip_whitespace();
        if (!at_end() && peek() == ']') return fail_here("trailing comma");
    }
}

bool Reader::read_array(Value& out, int depth) {
    out = Value::array();
    return read_elements(depth, [&] {
        Value element;
        if (!read_value(element, depth + 1)) return false;
        out.push_back(std::move(element));
        return true;
    });
}

bool Reader::read_object_members(Members& out, int depth) {
    return read_object(depth, [&](std::string name) {
        Value value;
        if (!read_value(value, depth + 1)) return false;
        out.emplace_back(std::move(name), std::move(value));
        return true;
    });
}

bool Reader::skip_value(int depth) {
    skip_whitespace();
    if (at_end()) return fail_at_end("EOF while parsing a value");
    if (nested_too_deep(depth)) return skip_nested();
    switch (peek()) {
        case 'n':
            return read_literal("null");
        case 't':
            return read_literal("true");
        case 'f':
            return read_literal("false");
        case '"':
            return scan_string(nullptr);
        case '[':
            return read_elements(depth, [&] { return skip_value(depth + 1); });
        case '{':
            return read_object(depth, [&](std::string) { return skip_value(depth + 1); });
        default: {
            if (peek() != '-' && !is_digit(peek())) return fail_here("expected value");
            Value number;
            return read_number(number);
        }
    }
}

bool Reader::skip_nested() {
    std::vector<bool> in_object;  // one per open container: whether it is an object
    auto key = [&] {
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing an object");
        if (peek() != '"') return fail_here("key must be a string");
        if (!scan_string(nullptr)) return false;
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing an object");
        if (peek() != ':') return fail_here("expected `:`");
        advance();
        return true;
    };
    while (true) {
        skip_whitespace();
        if (at_end()) return fail_at_end("EOF while parsing a value");
        const char c = peek();
        if (c == '[' || c == '{') {
            advance();
            skip_whitespace();
            if (at_end() || peek() != (c == '{' ? '}' : ']')) {
                in_object.push_back(c == '{');
                if (c == '{' && !key()) return false;
                continue;
            }
            advance();                // an empty one
        } else if (!skip_value(0)) {  // a scalar
            return false;
        }
        // A value has ended: close what it ends, then go on after a comma.
        while (true) {
            if (in_object.empty()) return true;
            const bool object = in_object.back();
            skip_whitespace();
            if (at_end()) return fail_at_end(object ? "EOF while parsing an object" : "EOF while parsing a list");
            if (peek() == (object ? '}' : ']')) {
                advance();
                in_object.pop_back();
                continue;
            }
            if (peek() != ',') return fail_here(object ? "expected `,` or `}`" : "expected `,` or `]`");
            advance();
            if (object && !key()) return false;
            break;
        }
    }
}

}  // namespace support::json_reader

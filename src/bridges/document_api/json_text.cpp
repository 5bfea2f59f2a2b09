#include "bridges/document_api/json_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "support/utf8.h"

namespace pellory_host::document_api::json_text {
namespace {

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Shortest round-trip form, always with a fraction or an exponent: 100.0, 0.001, 1e16, 1.5e-7.
void write_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());
    int length = static_cast<int>(digits.size());
    int kk = exp10 + 1;  // 10^(kk-1) <= |value| < 10^kk
    int k = kk - length;
    if (negative) out.push_back('-');
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out += digits.substr(0, static_cast<size_t>(kk));
        out.push_back('.');
        out += digits.substr(static_cast<size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (length > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        out += std::to_string(kk - 1);
    }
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
        case '[': return read_array(out, depth);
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
    if (std::isinf(d)) return fail_consumed("number out of range", pos_);
    out = Value(d);
    return true;
}

bool Reader::read_hex4(unsigned& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return fail_at_end("EOF while parsing a string");
        char c = peek();
        unsigned v;
        if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') v = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v = static_cast<unsigned>(c - 'A' + 10);
        else return fail_here("invalid escape");
        out = out * 16 + v;
        advance();
    }
    return true;
}

bool Reader::read_string(std::string& out) {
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
            size_t end = pos_ + 1;
            while (end < text_.size()) {
                unsigned char d = static_cast<unsigned char>(text_[end]);
                if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') break;
                ++end;
            }
            out.append(text_.substr(pos_, end - pos_));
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
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    unsigned cp;
                    if (!read_hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_consumed("lone leading surrogate in hex escape", pos_);
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (at_end()) return fail_at_end("EOF while parsing a string");
                        if (peek() != '\\') return fail_here("unexpected end of hex escape");
                        advance();
                        if (at_end()) return fail_at_end("EOF while parsing a string");
                        if (peek() != 'u') return fail_here("unexpected end of hex escape");
                        advance();
                        unsigned low;
                        if (!read_hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return fail_consumed("lone leading surrogate in hex escape", pos_);
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, cp);
                    break;
                }
                default:
                    return fail_consumed("invalid escape", pos_);
            }
            continue;
        }
        size_t len = support::utf8::sequence_length(text_, pos_);
        if (len == 0) return fail_here("invalid unicode code point");
        out.append(text_.substr(pos_, len));
        pos_ += len;
    }
}

bool Reader::read_array(Value& out, int depth) {
    if (depth + 1 > kMaxDepth) return fail_here("recursion limit exceeded");
    advance();
    out = Value::array();
    skip_whitespace();
    if (at_end()) return fail_at_end("EOF while parsing a list");
    if (peek() == ']') {
        advance();
        return true;
    }
    while (true) {
        Value element;
        if (!read_value(element, depth + 1)) return false;
        out.push_back(std::move(element));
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

bool Reader::read_object_members(Members& out, int depth) {
    return read_object(depth, [&](std::string name) {
        Value value;
        if (!read_value(value, depth + 1)) return false;
        out.emplace_back(std::move(name), std::move(value));
        return true;
    });
}

std::string describe_error(std::string_view text, const ParseError& error) {
    size_t consumed = std::min(error.consumed, text.size());
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < consumed; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return error.message + " at line " + std::to_string(line) + " column " + std::to_string(consumed - line_start);
}

std::string describe_found(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null: return "null";
        case Value::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Value::value_t::number_unsigned:
        case Value::value_t::number_integer: return "integer `" + to_text(value) + "`";
        case Value::value_t::number_float: return "floating point `" + to_text(value) + "`";
        case Value::value_t::string: return "string " + to_text(value);
        case Value::value_t::array: return "a sequence";
        case Value::value_t::object: return "a map";
        default: return "a value";
    }
}

void write_value(std::string& out, const Value& value) {
    switch (value.type()) {
        case Value::value_t::null: out += "null"; break;
        case Value::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case Value::value_t::number_unsigned: out += std::to_string(value.get<uint64_t>()); break;
        case Value::value_t::number_integer: out += std::to_string(value.get<int64_t>()); break;
        case Value::value_t::number_float: write_double(out, value.get<double>()); break;
        case Value::value_t::string: write_string(out, value.get_ref<const std::string&>()); break;
        case Value::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                write_value(out, element);
            }
            out.push_back(']');
            break;
        }
        case Value::value_t::object: {
            // nlohmann's object map is ordered by std::less<std::string>, a byte-wise order.
            out.push_back('{');
            bool first = true;
            for (const auto& [name, member] : value.items()) {
                if (!first) out.push_back(',');
                first = false;
                write_string(out, name);
                out.push_back(':');
                write_value(out, member);
            }
            out.push_back('}');
            break;
        }
        default: out += "null"; break;
    }
}

std::string to_text(const Value& value) {
    std::string out;
    write_value(out, value);
    return out;
}

}  // namespace pellory_host::document_api::json_text

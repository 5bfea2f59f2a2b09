#include "bridges/document_api/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace pellory_host::document_api::json_text {
namespace {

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
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Value::value_t::number_unsigned:
        case Value::value_t::number_integer:
            return "integer `" + to_text(value) + "`";
        case Value::value_t::number_float:
            return "floating point `" + to_text(value) + "`";
        case Value::value_t::string:
            return "string " + to_text(value);
        case Value::value_t::array:
            return "a sequence";
        case Value::value_t::object:
            return "a map";
        default:
            return "a value";
    }
}

void write_value(std::string& out, const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
            out += "null";
            break;
        case Value::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Value::value_t::number_unsigned:
            out += std::to_string(value.get<uint64_t>());
            break;
        case Value::value_t::number_integer:
            out += std::to_string(value.get<int64_t>());
            break;
        case Value::value_t::number_float:
            write_double(out, value.get<double>());
            break;
        case Value::value_t::string:
            write_string(out, value.get_ref<const std::string&>());
            break;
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
        default:
            out += "null";
            break;
    }
}

void write_page_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string plain;
    plain.reserve(text.size());
    std::vector<std::pair<size_t, unsigned>> units;  // where in plain each surrogate goes
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
        if (byte(i) == 0xED && i + 2 < text.size() && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF) {
            units.emplace_back(plain.size(), 0xD000u | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu));
            i += 2;
            continue;
        }
        plain.push_back(text[i]);
    }
    if (units.empty()) return write_string(out, text);
    // The escapes go in between the pieces of the written plain text; a piece's escapes only
    // lengthen it, so the positions are found again by writing each piece alone.
    out.push_back('"');
    size_t from = 0;
    for (const auto& [at, unit] : units) {
        std::string piece;
        write_string(piece, std::string_view(plain).substr(from, at - from));
        out.append(piece, 1, piece.size() - 2);
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
        from = at;
    }
    std::string rest;
    write_string(rest, std::string_view(plain).substr(from));
    out.append(rest, 1, rest.size() - 2);
    out.push_back('"');
}

std::string to_text(const Value& value) {
    std::string out;
    write_value(out, value);
    return out;
}

}  // namespace pellory_host::document_api::json_text

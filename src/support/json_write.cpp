#include "support/json_write.h"

#include "support/text_scan.h"

namespace support::json_write {

void write_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        // A run of characters that need no escape is copied at once.
        const size_t end = text_scan::json_plain_end(text, i, false);
        out.append(text, i, end - i);
        if (end == text.size()) break;
        unsigned char c = static_cast<unsigned char>(text[end]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
        i = end + 1;
    }
    out.push_back('"');
}

}  // namespace support::json_write

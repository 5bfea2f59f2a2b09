#include "windowing/util/debug_layout.h"

namespace kesh::platform_impl::platform::util {

std::string multi_line(std::string_view text) {
    std::string out;
    int depth = 0;
    bool in_string = false;
    auto newline = [&] {
        out += '\n';
        out.append(static_cast<size_t>(depth > 0 ? depth : 0) * 4, ' ');
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            out += c;
            if (c == '\\' && i + 1 < text.size()) {
                out += text[++i];
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                out += c;
                break;
            case '{':
            case '[':
            case '(':
                out += c;
                ++depth;
                newline();
                if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
                break;
            case '}':
            case ']':
            case ')':
                while (!out.empty() && out.back() == ' ') out.pop_back();
                if (!out.empty() && out.back() != ',' && out.back() != '\n') out += ',';
                --depth;
                newline();
                out += c;
                break;
            case ',':
                out += c;
                newline();
                if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace kesh::platform_impl::platform::util

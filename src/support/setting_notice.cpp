#include "support/setting_notice.h"

#include "support/json_write.h"
#include "support/stderr_sink.h"
#include "support/utf8.h"

namespace support {
namespace {

// The value as a JSON string, with each byte that is not part of well-formed UTF-8 as \xHH.
void write_value(std::string& line, std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    line += '"';
    size_t i = 0;
    while (i < value.size()) {
        size_t end = i;
        while (end < value.size()) {
            const size_t length = utf8::sequence_length(value, end);
            if (length == 0) break;
            end += length;
        }
        std::string run;
        json_write::write_string(run, value.substr(i, end - i));
        line.append(run, 1, run.size() - 2);  // without its quotes
        if (end == value.size()) break;
        const auto byte = static_cast<unsigned char>(value[end]);
        line += "\\x";
        line += kHex[byte >> 4];
        line += kHex[byte & 0xf];
        i = end + 1;
    }
    line += '"';
}

}  // namespace

std::string unreadable_setting_line(std::string_view variable, std::string_view value, std::string_view expected,
                                    std::string_view instead) {
    std::string line = "pellory-host: ";
    line.append(variable);
    line += '=';
    write_value(line, value);
    line += " is not ";
    line.append(expected);
    line += "; ";
    line.append(instead);
    return line;
}

void report_unreadable_setting(std::string_view variable, std::string_view value, std::string_view expected,
                               std::string_view instead) {
    StderrSink::standard_error().write_line(unreadable_setting_line(variable, value, expected, instead) + '\n');
}

}  // namespace support

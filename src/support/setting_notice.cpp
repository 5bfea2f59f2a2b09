#include "support/setting_notice.h"

#include "support/json_write.h"
#include "support/stderr_sink.h"
#include "support/utf8.h"

namespace support {

std::string unreadable_setting_line(std::string_view variable, std::string_view value, std::string_view expected,
                                    std::string_view instead) {
    std::string line = "pellory-host: ";
    line.append(variable);
    line += '=';
    // JSON's escapes are ASCII: the bytes that are not UTF-8 stay where they were, to be escaped.
    std::string quoted;
    json_write::write_string(quoted, value);
    line += utf8::escape_ill_formed(quoted);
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

#include "app/text_layer.h"

#include <ctime>

#include "support/json_write.h"
#include "support/utf8.h"

namespace pellory_host::logging_setup {
namespace {

std::string timestamp(std::chrono::system_clock::time_point t) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(micros / 1000000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%06lldZ", static_cast<long long>(micros % 1000000));
    return buf;
}

// A field's value, well-formed whatever a client or a page put in it.
std::string render(const nlohmann::json& value) {
    return value.is_string() ? support::utf8::well_formed(value.get_ref<const std::string&>())
                             : support::json_write::dump_well_formed(value);
}

}  // namespace

std::string TextLayer::format(const support::log::Record& record) {
    std::string line = timestamp(record.time);
    std::string_view level = support::log::level_name(record.level);
    line += std::string(6 - std::min<size_t>(level.size(), 5), ' ');
    line += level;
    line += ' ';
    for (const auto& span : record.spans) {
        line += span->name;
        if (!span->fields.empty()) {
            line += '{';
            for (size_t i = 0; i < span->fields.size(); ++i) {
                if (i) line += ' ';
                line += span->fields[i].first + "=" + render(span->fields[i].second);
            }
            line += '}';
        }
        line += ':';
    }
    if (!record.spans.empty()) line += ' ';
    line += record.target + ": " + support::utf8::well_formed(record.message);
    for (const auto& [name, value] : record.fields) line += " " + name + "=" + render(value);
    line += '\n';
    return line;
}

void TextLayer::on_record(const support::log::Record& record) { sink_.write_line(format(record)); }

}  // namespace pellory_host::logging_setup

#include "app/logging_setup.h"

#include <cstdlib>

#include "app/crash_reporting_hook.h"
#include "app/log_filter.h"
#include "app/settings/environment.h"
#include "app/text_layer.h"
#include "support/setting_notice.h"
#include "support/stderr_sink.h"

namespace pellory_host {

namespace {

// "1" turns the text layer on; unset (or not UTF-8), empty or "0" leaves it off; anything else
// leaves it off and says so.
bool text_layer_wanted() {
    const auto text = settings::env_text("PELLORY_LOG_TEXT");
    if (!text || text->empty() || *text == "0") return false;
    if (*text == "1") return true;
    support::report_unreadable_setting("PELLORY_LOG_TEXT", *text, "1 (records as text on standard error) or 0",
                                       "no records are written to standard error");
    return false;
}

}  // namespace

std::vector<std::shared_ptr<support::log::Layer>> default_layers() {
    std::vector<std::shared_ptr<support::log::Layer>> layers;
    if (text_layer_wanted())
        layers.push_back(std::make_shared<logging_setup::TextLayer>(support::StderrSink::standard_error()));
    layers.push_back(crash_reporting_layer());
    return layers;
}

void setup_logging() {
    // Standard error's sink exists before any thread that writes to it: the last words of a
    // failing process go through its descriptor as well.
    support::StderrSink::standard_error();
    auto filter = std::make_shared<const logging_setup::LevelFilter>(
        logging_setup::filter_from_env_value(std::getenv(logging_setup::kFilterVariable)));
    support::log::install(
        [filter](support::log::Level level, std::string_view target) { return filter->enabled(level, target); },
        default_layers());
}

}  // namespace pellory_host

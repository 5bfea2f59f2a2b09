#include "app/sentry/scope.h"

#include "app/sentry/event.h"

namespace pellory_host::sentry {

std::string_view level_text(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
        case Level::Fatal:
            return "fatal";
    }
    return "error";
}

void Scope::set_tag(std::string_view key, std::string_view value) { tags_[std::string(key)] = std::string(value); }

void Scope::add_breadcrumb(Breadcrumb breadcrumb, std::size_t limit) {
    breadcrumbs_.push_back(std::move(breadcrumb));
    while (breadcrumbs_.size() > limit) breadcrumbs_.pop_front();
}

void Scope::apply_to(nlohmann::json& event) const {
    if (!tags_.empty()) event["tags"] = tags_;
    nlohmann::json crumbs = nlohmann::json::array();
    for (const auto& b : breadcrumbs_) {
        nlohmann::json crumb = {{"timestamp", unix_timestamp(b.time)},
                                {"type", "default"},
                                {"level", level_text(b.level)},
                                {"message", b.message},
                                {"category", b.category}};
        if (!b.data.empty()) crumb["data"] = b.data;
        crumbs.push_back(std::move(crumb));
    }
    if (!crumbs.empty()) event["breadcrumbs"] = {{"values", std::move(crumbs)}};
}

}  // namespace pellory_host::sentry

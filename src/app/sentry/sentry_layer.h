#pragma once
// The logging layer that feeds crash reporting: INFO and WARN records become breadcrumbs,
// ERROR records become events, with where they were written (module path, file, line) as the
// context "location". Both go through the writing thread's hub. The page's own records (target
// `logging::api`) never reach it.

#include <string_view>

#include "support/log.h"

namespace pellory_host::sentry {

// The whole target of the page's log records; only an exact match is refused.
inline constexpr std::string_view kPageLogTarget = "pellory_host::logging::api";

class SentryLayer final : public support::log::Layer {
public:
    bool enabled(support::log::Level level, std::string_view target) const override;
    void on_record(const support::log::Record& record) override;
};

}  // namespace pellory_host::sentry

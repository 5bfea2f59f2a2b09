#include "app/crash_reporting_hook.h"

namespace pellory_host {

SentryGuard setup_sentry() { return SentryGuard{}; }

bool crash_reporting_active() { return false; }

void set_crash_reporting_tag(std::string_view, std::string_view) {}

std::shared_ptr<support::log::Layer> crash_reporting_layer() { return nullptr; }

}  // namespace pellory_host

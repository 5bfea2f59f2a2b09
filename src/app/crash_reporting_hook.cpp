#include "app/crash_reporting_hook.h"

#include "app/sentry/hub.h"
#include "app/sentry/sentry_layer.h"
#include "app/sentry/setup_sentry.h"

namespace pellory_host {

SentryGuard::~SentryGuard() {
    if (client_) client_->close();
}

SentryGuard setup_sentry() { return SentryGuard(sentry::setup_sentry()); }

bool crash_reporting_active() { return sentry::process_hub()->is_active(); }

void set_crash_reporting_tag(std::string_view key, std::string_view value) {
    sentry::process_hub()->set_tag(key, value);
}

std::shared_ptr<support::log::Layer> crash_reporting_layer() { return std::make_shared<sentry::SentryLayer>(); }

}  // namespace pellory_host

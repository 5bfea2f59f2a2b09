#include "app/sentry/setup_sentry.h"

#include "app/sentry/hub.h"
#include "app/settings/environment.h"
#include "support/fatal.h"

namespace pellory_host::sentry {

std::shared_ptr<Client> setup_sentry() {
    return setup_sentry(options_from_environment([](const char* name) { return settings::env_text(name); }));
}

std::shared_ptr<Client> setup_sentry(SentryOptions options) {
    std::optional<Dsn> dsn;
    if (!options.dsn.empty()) {
        auto parsed = parse_dsn(options.dsn);
        // The value is not repeated: a DSN carries the project's key.
        if (!parsed) support::fatal("invalid value for DSN (from " + options.dsn_source + ")");
        dsn = std::move(parsed.value());
    }
    auto client = std::make_shared<Client>(std::move(options), std::move(dsn));
    bind_client(client);
    support::set_fatal_hook(&capture_fatal_and_flush);
    return client;
}

void capture_fatal_and_flush(std::string_view message) {
    auto hub = current_hub();
    if (!hub->is_active()) return;
    hub->capture_fatal(message);
    hub->client()->flush(hub->client()->options().shutdown_timeout);
}

}  // namespace pellory_host::sentry

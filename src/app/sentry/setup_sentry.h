#pragma once
// Start-up of crash reporting: the client from the settings, bound to the process-wide hub, and
// the fatal-error hook that captures a fatal error and flushes before the process aborts.

#include <memory>

#include "app/sentry/client.h"

namespace pellory_host::sentry {

// Configures and binds the client from the environment and the build settings. A DSN that does
// not parse is a fatal error ("invalid value for DSN", with where the value came from); an empty
// one gives a disabled client.
std::shared_ptr<Client> setup_sentry();
std::shared_ptr<Client> setup_sentry(SentryOptions options);

// The fatal-error hook: captures the error through the failing thread's hub, if its client is
// active, and waits up to the flush time-out (2 s) for it to be sent.
void capture_fatal_and_flush(std::string_view message);

}  // namespace pellory_host::sentry

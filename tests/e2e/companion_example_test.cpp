// The README's companion client (examples/companion_client.py) against the built host, as a
// stranger runs it: it starts the host as its parent, passes the handshake and gets its echo
// back over each transport.
#include <gtest/gtest.h>

#include <string>

#include "e2e/support/host_process.h"
#include "e2e/support/virtual_display.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(CompanionExample, TheReadmesClientPassesTheHandshakeAndGetsItsEchoOverEachTransport) {
    PELLORY_VIRTUAL_DISPLAY(display);
    for (const std::string transport : {"tls", "portable-tls", "tcp"}) {
        SCOPED_TRACE(transport);
        HostOptions o;
        o.binary = "/usr/bin/env";
        o.args = {"python3",          PELLORY_SOURCE_DIR "/examples/companion_client.py",
                  "--transport",      transport,
                  "--timeout",        "60",
                  PELLORY_HOST_BINARY};
        o.unset_env = host_cli_variables();
        for (const char* v : {"PELLORY_LOG", "PELLORY_LOG_TEXT", "PELLORY_PAGE_CHANNEL", "PELLORY_DESKTOP_CHANNEL",
                              "PELLORY_SENTRY_DSN", "PELLORY_TELEMETRY_LOG_URL", "PELLORY_TELEMETRY_METRICS_URL"})
            o.unset_env.emplace_back(v);
        o.env = {{"DISPLAY", display}};
        HostProcess client(o);
        auto out = client.read_stdout_all(120000ms);
        auto err = client.read_stderr_all();
        auto status = client.wait();
        ASSERT_TRUE(out && status) << err.value_or("");
        EXPECT_TRUE(status->exited && status->code == 0) << *out << err.value_or("");
        EXPECT_NE(out->find("handshake answer: "), std::string::npos) << *out;
        EXPECT_NE(out->find("echo answer: "), std::string::npos) << *out;
        EXPECT_NE(out->find("host exited with status 0"), std::string::npos) << *out;
    }
}

}  // namespace
}  // namespace e2e

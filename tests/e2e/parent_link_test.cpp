// The host's standard streams as its parent sees them: the page's lines and the host's status
// records on standard output, whole and unchanged, and the end of the link ending the host with
// status 0.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/support/host_process.h"
#include "e2e/support/page_channel.h"
#include "e2e/support/page_host.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct Host {
    e2e::PageChannel channel;
    std::optional<e2e::HostProcess> process;
    std::unique_ptr<e2e::PageConnection> main;

    explicit Host(std::vector<std::string> args) {
        process.emplace(e2e::page_host_options(channel, std::move(args)));
        main = channel.accept_label("main");
        if (main) main->read_load();
    }

    void expect_exit_zero() { e2e::expect_exit_zero(*process); }
};

// A status record of the host: exactly {"type":kind,"value":text} in compact form.
std::optional<std::string> record_type(const std::string& line) {
    auto j = json::parse(line, nullptr, false);
    if (!j.is_object() || j.size() != 2 || !j.contains("type") || !j.contains("value")) return std::nullopt;
    if (line != R"({"type":)" + j["type"].dump() + R"(,"value":)" + j["value"].dump() + "}") return std::nullopt;
    return j["type"].get<std::string>();
}

std::string page_line(int i) { return "page line " + std::to_string(i) + " " + std::string(3000 + i % 7, 'x'); }

}  // namespace

TEST(ParentLink, PageLinesReachStandardOutputUnchanged) {
    Host host({"--transport", "tcp"});
    ASSERT_TRUE(host.main);
    for (std::string text : {"hello", "{\"a\": 1}", "two\nlines", "", "caf\xc3\xa9 \"quoted\"", "end"})
        ASSERT_TRUE(host.main->emit("line-for-stdout", text));
    const std::vector<std::string> expected = {"hello", "{\"a\": 1}", "two", "lines", "", "caf\xc3\xa9 \"quoted\"",
                                               "end"};
    std::vector<std::string> page_lines;
    std::set<std::string> records;
    while (page_lines.size() < expected.size()) {
        auto line = host.process->read_stdout_line();
        ASSERT_TRUE(line.has_value());
        if (auto type = record_type(*line)) {
            records.insert(*type);
        } else {
            page_lines.push_back(*line);
        }
    }
    EXPECT_EQ(page_lines, expected);
    host.process->close_stdin();
    host.expect_exit_zero();
}

TEST(ParentLink, PageLinesAndStatusRecordsNeverTearUnderLoad) {
    Host host({});  // TLS: the certificate's thumbprint is written once the parent's nonce came
    ASSERT_TRUE(host.main);
    constexpr int kLines = 600;
    for (int i = 0; i < kLines; ++i) {
        if (i == kLines / 2) {
            ASSERT_TRUE(host.process->write_stdin("{\"type\":\"nonce\",\"value\":\"parent\"}\n"));
        }
        ASSERT_TRUE(host.main->emit("line-for-stdout", page_line(i)));
    }
    int next = 0;
    std::set<std::string> records;
    while (next < kLines || records.size() < 4) {
        auto line = host.process->read_stdout_line();
        ASSERT_TRUE(line.has_value()) << "after page line " << next << ", records " << records.size();
        if (auto type = record_type(*line)) {
            EXPECT_TRUE(records.insert(*type).second) << *line;
            continue;
        }
        ASSERT_LT(next, kLines);
        ASSERT_EQ(*line, page_line(next)) << "page line " << next;
        ++next;
    }
    EXPECT_EQ(records, (std::set<std::string>{"port", "log", "nonce", "cert_thumbprint"}));
    host.process->close_stdin();
    host.expect_exit_zero();
}

TEST(ParentLink, EndOfInputOrInputThatIsNotUtf8EndsTheHostWithZero) {
    for (std::string input : {"", "some line\n", "fine\n\xff\xfe broken\n"}) {
        SCOPED_TRACE(json(input).dump(-1, ' ', false, json::error_handler_t::replace));
        Host host({"--transport", "tcp"});
        ASSERT_TRUE(host.main);
        if (!input.empty()) {
            ASSERT_TRUE(host.process->write_stdin(input));
        }
        // Invalid UTF-8 ends the link by itself; otherwise the parent closes its end.
        if (input.find('\xff') == std::string::npos) host.process->close_stdin();
        host.expect_exit_zero();
    }
}

TEST(ParentLink, ParentClosingStandardOutputEndsTheHostQuietly) {
    Host host({"--transport", "tcp"});
    ASSERT_TRUE(host.main);
    host.process->close_stdout();
    // Records written now are lost; the next page line fails to be written and ends the link.
    ASSERT_TRUE(host.main->emit("line-for-stdout", "nobody reads this"));
    host.expect_exit_zero();
}

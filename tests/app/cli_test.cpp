#include "app/cli.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/utf8.h"

namespace pellory_host::cli {
namespace {

const std::vector<std::string> kVariables{"TRANSPORT",
                                          "ENABLE_TRANSPORT_OPTIMIZATIONS",
                                          "BACKGROUND_WORKER_MODE",
                                          "CLICKTHROUGH_MODE",
                                          "BACKEND_ENVIRONMENT",
                                          "DEV_TOOLS_MODE",
                                          "SORVEL",
                                          "FEATURES"};

// Sets exactly the given command-line variables for one parse, and clears the others.
class ScopedEnv {
public:
    explicit ScopedEnv(const std::map<std::string, std::string>& env) {
        for (const auto& v : kVariables) ::unsetenv(v.c_str());
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    }
    ~ScopedEnv() {
        for (const auto& v : kVariables) ::unsetenv(v.c_str());
    }
};

support::Expected<Args, Stop> parse_with(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    ScopedEnv scoped(env);
    return parse(args);
}

TEST(CommandLine, NoArgumentsAndNoVariablesGiveTheDefaults) {
    auto r = parse_with({});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->transport, Transport::Tls);
    EXPECT_FALSE(r->enable_transport_optimizations);
    EXPECT_EQ(r->background_worker_mode, BackgroundWorkerMode::Iframe);
    EXPECT_FALSE(r->clickthrough_mode.has_value());
    EXPECT_EQ(r->backend_environment, BackendEnvironment::Prod);
    EXPECT_EQ(r->dev_tools_mode, DevToolsMode::Disable);
    EXPECT_FALSE(r->sorvel);
    EXPECT_TRUE(r->features.empty());
}

TEST(CommandLine, AcceptedCombinations) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::function<void(const Args&)> check;
    };
    const std::vector<Case> cases{
        {{"--transport", "portable-tls"},
         {{"TRANSPORT", "tcp"}},
         [](const Args& a) { EXPECT_EQ(a.transport, Transport::PortableTls); }},
        {{}, {{"TRANSPORT", "tcp"}}, [](const Args& a) { EXPECT_EQ(a.transport, Transport::Tcp); }},
        {{}, {{"CLICKTHROUGH_MODE", ""}}, [](const Args& a) { EXPECT_EQ(a.clickthrough_mode, std::string()); }},
        {{"--transport=tls"}, {}, [](const Args& a) { EXPECT_EQ(a.transport, Transport::Tls); }},
        {{"-f", "plugin-host-text-decoration", "-f", "plugin-host-text-decoration"},
         {},
         [](const Args& a) {
             EXPECT_EQ(a.features,
                       (std::vector<Feature>{Feature::PluginHostTextDecoration, Feature::PluginHostTextDecoration}));
         }},
        {{"--feature", "plugin-host-text-decoration", "--feature=plugin-vund-inline-card"},
         {},
         [](const Args& a) {
             EXPECT_EQ(features_list(a.features), "[PluginHostTextDecoration, PluginVundInlineCard]");
         }},
        {{},
         {{"FEATURES", "plugin-vund-inline-card"}},
         [](const Args& a) { EXPECT_EQ(a.features, std::vector<Feature>{Feature::PluginVundInlineCard}); }},
        {{"-f", "plugin-vund-text-decoration"},
         {{"FEATURES", "plugin-vund-inline-card"}},
         [](const Args& a) { EXPECT_EQ(a.features, std::vector<Feature>{Feature::PluginVundTextDecoration}); }},
        {{},
         {{"ENABLE_TRANSPORT_OPTIMIZATIONS", "true"}},
         [](const Args& a) { EXPECT_TRUE(a.enable_transport_optimizations); }},
        {{"--enable-transport-optimizations"},
         {},
         [](const Args& a) { EXPECT_TRUE(a.enable_transport_optimizations); }},
        {{}, {{"SORVEL", "false"}}, [](const Args& a) { EXPECT_FALSE(a.sorvel); }},
        {{"-m"}, {{"SORVEL", "false"}}, [](const Args& a) { EXPECT_TRUE(a.sorvel); }},
        {{"--clickthrough-mode", "whatever it is"},
         {},
         [](const Args& a) { EXPECT_EQ(a.clickthrough_mode, "whatever it is"); }},
        {{"-b", "shared-worker", "-d", "open-all", "-m"},
         {},
         [](const Args& a) {
             EXPECT_EQ(a.background_worker_mode, BackgroundWorkerMode::SharedWorker);
             EXPECT_EQ(a.dev_tools_mode, DevToolsMode::OpenAll);
             EXPECT_TRUE(a.sorvel);
         }},
        {{},
         {{"BACKEND_ENVIRONMENT", "local-preprod"}, {"DEV_TOOLS_MODE", "open-bg-only"}},
         [](const Args& a) {
             EXPECT_EQ(a.backend_environment, BackendEnvironment::LocalPreprod);
             EXPECT_EQ(a.dev_tools_mode, DevToolsMode::OpenBgOnly);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.env));
        auto r = parse_with(c.args, c.env);
        ASSERT_TRUE(r.has_value()) << r.error().err;
        c.check(*r);
    }
}

TEST(CommandLine, UsageErrorsStopWithStatusTwoAndNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string in_message;
    };
    const std::vector<Case> cases{
        {{"--version"}, {}, "--version"},
        {{"--no-such-option"}, {}, "--no-such-option"},
        {{"stray"}, {}, "stray"},
        {{"--transport"}, {}, "--transport"},
        {{"--transport", "ssl"}, {}, "possible values: tcp, tls, portable-tls"},
        {{"--backend-environment", "PROD"}, {}, "possible values: prod, preprod, qa, local, local-preprod"},
        {{}, {{"BACKEND_ENVIRONMENT", "Prod"}}, "Prod"},
        {{}, {{"TRANSPORT", "TLS"}}, "TLS"},
        {{}, {{"FEATURES", "plugin-host-text-decoration,plugin-vund-inline-card"}}, "--feature"},
        {{}, {{"ENABLE_TRANSPORT_OPTIMIZATIONS", "1"}}, "possible values: true, false"},
        {{}, {{"SORVEL", "yes"}}, "--sorvel"},
        // A value variable that is set but empty is parsed like any other value.
        {{}, {{"TRANSPORT", ""}}, "invalid value '' [possible values: tcp, tls, portable-tls]"},
        {{}, {{"BACKGROUND_WORKER_MODE", ""}}, "invalid value ''"},
        {{}, {{"BACKEND_ENVIRONMENT", ""}}, "invalid value ''"},
        {{}, {{"DEV_TOOLS_MODE", ""}}, "invalid value ''"},
        {{}, {{"FEATURES", ""}}, "invalid value ''"},
        {{"--transport", "tcp", "--transport", "tls"}, {}, "'--transport' cannot be used multiple times"},
        {{"-m", "--sorvel"}, {}, "'--sorvel' cannot be used multiple times"},
        {{"-d", "enable", "-d", "enable"}, {}, "cannot be used multiple times"},
        {{"--clickthrough-mode", "a", "--clickthrough-mode", "b"}, {}, "cannot be used multiple times"},
        {{"--enable-transport-optimizations", "--enable-transport-optimizations"}, {}, "cannot be used multiple times"},
        {{"-f", "nope"}, {}, "nope"},
        // Flags take no value on the command line.
        {{"--sorvel=true"}, {}, "unexpected value 'true' for '--sorvel'"},
        {{"--enable-transport-optimizations="}, {}, "unexpected value '' for '--enable-transport-optimizations'"},
        // One feature per occurrence: a second text after one -f is a stray argument.
        {{"-f", "plugin-vund-inline-card", "plugin-host-text-decoration"}, {}, "plugin-host-text-decoration"},
        // A byte that is not UTF-8 is named, not written.
        {{"--transport", "t\xffls"}, {}, "invalid value 't\\xffls'"},
        {{}, {{"TRANSPORT", "\xc3"}}, "invalid value '\\xc3'"},
        {{}, {{"ENABLE_TRANSPORT_OPTIMIZATIONS", "\xfe"}}, "invalid value '\\xfe'"},
        {{"--sorvel=\xff"}, {}, "unexpected value '\\xff' for '--sorvel'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.env));
        auto r = parse_with(c.args, c.env);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().status, 2);
        EXPECT_TRUE(r.error().out.empty());
        EXPECT_NE(r.error().err.find(c.in_message), std::string::npos) << r.error().err;
        EXPECT_TRUE(support::utf8::is_valid(r.error().err)) << r.error().err;
        EXPECT_NE(r.error().err.find("Usage: Pellory App"), std::string::npos);
        EXPECT_NE(r.error().err.find("--help"), std::string::npos);
    }
}

TEST(CommandLine, HelpListsTheShownOptionsInOrderAndHidesTheOthers) {
    for (const char* flag : {"-h", "--help"}) {
        auto r = parse_with({flag});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().status, 0);
        EXPECT_TRUE(r.error().err.empty());
        const std::string& help = r.error().out;
        size_t at = 0;
        for (const char* shown :
             {"--background-worker-mode", "--backend-environment", "--dev-tools-mode", "--sorvel", "--feature"}) {
            size_t pos = help.find(shown, at);
            ASSERT_NE(pos, std::string::npos) << shown;
            at = pos;
        }
        for (const char* hidden :
             {"--transport", "--enable-transport-optimizations", "--clickthrough-mode", "--version"})
            EXPECT_EQ(help.find(hidden), std::string::npos) << hidden;
        for (const char* text : {"Specify how Background Worker should be run.",
                                 "  - local-preprod: Connect to a local instance of VUND and the pre-production "
                                 "environment for all other services",
                                 "  - open-all: Allow and open dev tools for all windows by default",
                                 "Enable Sorvel proxy.", "Enable a runtime feature."})
            EXPECT_NE(help.find(text), std::string::npos) << text;
    }
}

TEST(CommandLine, DisplayTextsAreTheCommandLineTexts) {
    EXPECT_EQ(to_string(Transport::PortableTls), "portable-tls");
    EXPECT_EQ(to_string(BackendEnvironment::LocalPreprod), "local-preprod");
    EXPECT_EQ(to_string(DevToolsMode::OpenBgOnly), "open-bg-only");
    EXPECT_EQ(to_string(BackgroundWorkerMode::SharedWorker), "shared-worker");
    EXPECT_EQ(features_list({}), "[]");
}

}  // namespace
}  // namespace pellory_host::cli

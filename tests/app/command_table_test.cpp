// The command table without a page: which commands need the invoking webview window.
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <thread>

#include "shell/app_core.h"
#include "testing/log_capture.h"

namespace pellory_host {
namespace {

TEST(CommandTable, OnlyTheWebviewWindowFormsNeedTheInvokingWebviewWindow) {
    auto core = std::make_shared<shell::AppCore>();
    core->main_thread = std::this_thread::get_id();
    auto handler = command_table().handler();
    struct Case {
        std::string command;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"window_apply_additional_configuration", true},
        {"webview_window_apply_additional_configuration", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::optional<std::pair<bool, nlohmann::json>> answer;
        shell::Responder responder([&](bool ok, nlohmann::json value) { answer.emplace(ok, std::move(value)); });
        // The invoking webview has no window of its own (here: none at all).
        handler(shell::Invoke{
            c.command, {{"config", nlohmann::json::object()}}, "gone", "", shell::AppHandle(core), responder});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->first, c.ok);
        EXPECT_EQ(answer->second,
                  c.ok ? nlohmann::json(nullptr) : nlohmann::json("current webview is not a WebviewWindow"));
    }
}

// An application core without an event loop: this thread is its main thread, and what other
// threads post to it is kept until the test runs it. Its windows have no native window.
struct CoreWithoutLoop {
    std::shared_ptr<shell::AppCore> core = std::make_shared<shell::AppCore>();
    std::vector<shell::MainMessage> posted;
    std::optional<std::pair<bool, nlohmann::json>> answer;

    CoreWithoutLoop() {
        core->main_thread = std::this_thread::get_id();
        core->set_poster([this](shell::MainMessage m) {
            posted.push_back(std::move(m));
            return true;
        });
    }
    void add_window(const std::string& label) {
        shell::WindowAttributes w;
        w.label = label;
        ASSERT_TRUE(
            core->add_window(std::make_shared<shell::WindowRecord>(w), nullptr, shell::WindowMaker::application));
    }
    shell::Invoke invoke(std::string command, nlohmann::json args, shell::RepeatedMembers repeated = {}) {
        shell::Responder responder([this](bool ok, nlohmann::json value) { answer.emplace(ok, std::move(value)); });
        return shell::Invoke{std::move(command), std::move(args),    "w", "", shell::AppHandle(core),
                             responder,          std::move(repeated)};
    }
    void run_posted() {
        auto messages = std::move(posted);
        posted.clear();
        for (auto& m : messages)
            if (m.run) m.run();
    }
};

TEST(CommandTable, TheConfigurationCommandsNameTheConfigurationInTheirSpanAndReportAFailedApplication) {
    auto log = testing_support::LogCapture::install();
    CoreWithoutLoop app;
    app.add_window("w");
    auto handler = command_table().handler();
    // On the main thread the work runs at once, inside the command's span; this window has no
    // native window to configure.
    handler(app.invoke("webview_window_apply_additional_configuration_by_label",
                       {{"label", "w"}, {"config", {{"focus_policy", "keyOnly"}, {"prevents_activation", true}}}}));
    ASSERT_TRUE(app.answer);
    EXPECT_EQ(*app.answer, std::pair(true, nlohmann::json(nullptr)));
    auto failures = log->with_message("Failed to apply window configuration");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, support::log::Level::Error);
    ASSERT_EQ(failures[0].fields.size(), 1u);
    EXPECT_EQ(failures[0].fields[0].first, "err");
    ASSERT_EQ(failures[0].spans.size(), 1u);
    EXPECT_EQ(failures[0].spans[0]->name, "webview_window_apply_additional_configuration_by_label");
    EXPECT_EQ(failures[0].spans[0]->fields,
              (support::log::Fields{{"label", "w"},
                                    {"config",
                                     "AdditionalWindowConfiguration { prevents_activation: Some(true), "
                                     "allows_cursor_interaction_when_inactive: None, "
                                     "hides_when_application_deactivates: None, focus_policy: Some(KeyOnly) }"}}));
}

TEST(CommandTable, AWindowGoneWhenTheConfigurationWorkRunsIsReportedNotSkipped) {
    const std::vector<std::string> commands = {"window_apply_additional_configuration",
                                               "webview_window_apply_additional_configuration"};
    for (const auto& command : commands) {
        SCOPED_TRACE(command);
        auto log = testing_support::LogCapture::install();
        CoreWithoutLoop app;
        app.add_window("w");
        auto handler = command_table().handler();
        // From another thread the work is queued for the main thread; the window closes first.
        std::thread([&] { handler(app.invoke(command, {{"config", {{"focus_policy", "default"}}}})); }).join();
        ASSERT_TRUE(app.answer);
        EXPECT_EQ(*app.answer, std::pair(true, nlohmann::json(nullptr))) << "answered once posted";
        ASSERT_EQ(app.posted.size(), 1u);
        app.core->close_window("w");
        app.run_posted();
        EXPECT_EQ(log->count("Failed to apply window configuration"), 1u);
    }
}

TEST(CommandTable, AConfigurationKeyThePageGaveTwiceIsRefused) {
    CoreWithoutLoop app;
    app.add_window("w");
    auto handler = command_table().handler();
    struct Case {
        const char* name;
        shell::RepeatedMembers repeated;
        nlohmann::json answer;
        bool ok;
    };
    const std::string invalid = "invalid args `config` for command `window_apply_additional_configuration`: ";
    const std::vector<Case> cases = {
        {"a field twice",
         {{"config", {"prevents_activation"}}},
         invalid + "duplicate field `prevents_activation`",
         false},
        {"the first field in byte order is reported",
         {{"config", {"prevents_activation", "focus_policy"}}},
         invalid + "duplicate field `focus_policy`",
         false},
        {"another key twice is ignored", {{"config", {"shadow"}}}, nullptr, true},
        {"another argument's repeated key", {{"label", {"prevents_activation"}}}, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.answer.reset();
        handler(app.invoke("window_apply_additional_configuration",
                           {{"config", {{"prevents_activation", true}, {"focus_policy", "keyOnly"}, {"shadow", 1}}}},
                           c.repeated));
        ASSERT_TRUE(app.answer);
        EXPECT_EQ(app.answer->first, c.ok);
        EXPECT_EQ(app.answer->second, c.answer);
    }
}

}  // namespace
}  // namespace pellory_host

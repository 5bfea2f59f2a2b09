// The command table without a page: which commands need the invoking webview window.
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <thread>

#include "shell/app_core.h"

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

}  // namespace
}  // namespace pellory_host

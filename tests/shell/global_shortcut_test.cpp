// The global-shortcut plugin stand-in: hot keys registered once, presses and releases reaching
// the handler only for registered hot keys, and the plugin set up at most once per application.
#include <gtest/gtest.h>
#include <vector>

#include "shell/app_core.h"
#include "shell/global_shortcut.h"
#include "shell/testing.h"

namespace shell {
namespace {

using global_shortcut::HotKey;
using global_shortcut::ShortcutState;

TEST(GlobalShortcutPlugin, RegisteredHotKeysReachTheHandlerOnPressAndRelease) {
    AppHandle app(std::make_shared<AppCore>());
    std::vector<std::pair<std::string, ShortcutState>> heard;
    auto plugin = global_shortcut::Builder()
                      .with_handler([&heard](const AppHandle&, const HotKey& k, ShortcutState s) {
                          heard.emplace_back(k.to_string(), s);
                      })
                      .build();
    EXPECT_EQ(plugin.name, "global-shortcut");
    ASSERT_TRUE(app.plugin(plugin).has_value());
    auto shortcuts = app.try_state<global_shortcut::GlobalShortcut>();
    ASSERT_TRUE(shortcuts);
    EXPECT_TRUE(shortcuts->registered().empty());

    const HotKey cmd_shift_k{{.shift = true, .command = true}, "KeyK"};
    const HotKey k{{}, "KeyK"};
    EXPECT_FALSE(testing::press_shortcut(app, cmd_shift_k));  // not registered yet

    ASSERT_TRUE(shortcuts->register_hotkey(cmd_shift_k).has_value());
    auto again = shortcuts->register_hotkey(cmd_shift_k);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message, "hot key Shift+Command+KeyK is already registered");
    EXPECT_TRUE(shortcuts->is_registered(cmd_shift_k));
    EXPECT_FALSE(shortcuts->is_registered(k));  // the modifiers are part of the hot key

    EXPECT_TRUE(testing::press_shortcut(app, cmd_shift_k));
    EXPECT_TRUE(testing::release_shortcut(app, cmd_shift_k));
    EXPECT_FALSE(testing::press_shortcut(app, k));

    ASSERT_TRUE(shortcuts->unregister(cmd_shift_k).has_value());
    EXPECT_FALSE(shortcuts->unregister(cmd_shift_k).has_value());
    EXPECT_FALSE(testing::press_shortcut(app, cmd_shift_k));

    EXPECT_EQ(heard,
              (std::vector<std::pair<std::string, ShortcutState>>{{"Shift+Command+KeyK", ShortcutState::Pressed},
                                                                  {"Shift+Command+KeyK", ShortcutState::Released}}));

    // A second instance on the same application is refused.
    auto second = app.plugin(global_shortcut::Builder().build());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().message, "plugin global-shortcut is already set up");
}

}  // namespace
}  // namespace shell

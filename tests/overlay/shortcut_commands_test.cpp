// The shortcut text grammar, and the two page commands keeping the registry and the
// global-shortcut plugin in step: a refused new hot key leaves the event's previous one working.
#include <gtest/gtest.h>
#include <vector>

#include "overlay/shortcuts/commands.h"
#include "overlay/shortcuts/handler.h"
#include "overlay/shortcuts/parse.h"
#include "overlay/shortcuts/registry.h"
#include "shell/app_core.h"
#include "shell/testing.h"

namespace pellory_host::shortcuts {
namespace {

using shell::global_shortcut::Modifiers;

TEST(ParseShortcut, AcceptedFormsAndErrors) {
    struct Case {
        const char* text;
        HotKey key;  // when error is empty
        const char* error;
    };
    const Modifiers none{};
    const Case cases[] = {
        {" cmd + shift + k ", {{.shift = true, .command = true}, "KeyK"}, ""},
        {"Shift+Command+K", {{.shift = true, .command = true}, "KeyK"}, ""},
        {"Ctrl+Control+Alt+Option+x", {{.alt = true, .control = true}, "KeyX"}, ""},
        {"k+meta", {{.command = true}, "KeyK"}, ""},
        {"A", {none, "KeyA"}, ""},
        {"alt+0", {{.alt = true}, "Digit0"}, ""},
        {"F1", {none, "F1"}, ""},
        {"ctrl+f12", {{.control = true}, "F12"}, ""},
        {"\u00a0Tab\u3000", {none, "Tab"}, ""},
        {"space", {none, "Space"}, ""},
        {"Enter", {none, "Enter"}, ""},
        {"escape", {none, "Escape"}, ""},
        {"Delete", {none, "Delete"}, ""},
        {"Backspace", {none, "Backspace"}, ""},
        {"cmd+ArrowUp", {{.command = true}, "ArrowUp"}, ""},
        {"ArrowDown", {none, "ArrowDown"}, ""},
        {"arrowleft", {none, "ArrowLeft"}, ""},
        {"ARROWRIGHT", {none, "ArrowRight"}, ""},
        {"Cmd+Shift", {}, "No key specified in shortcut"},
        {"Cmd+", {}, "Unknown key: "},
        {"", {}, "Unknown key: "},
        {"Cmd+Foo", {}, "Unknown key: FOO"},
        {"A+B", {}, "Invalid shortcut component: 'B' in 'A+B'"},
        {"a+Foo", {}, "Invalid shortcut component: 'FOO' in 'a+Foo'"},
        {"F13", {}, "Unknown key: F13"},
        {"F0", {}, "Unknown key: F0"},
        {"F01", {}, "Unknown key: F01"},
        {"Return", {}, "Unknown key: RETURN"},
        {"Cmd++", {}, "Unknown key: "},
        {"cmd+,", {}, "Unknown key: ,"},
        {"Numpad1", {}, "Unknown key: NUMPAD1"},
        // Upper-casing follows Unicode, not ASCII alone: a dotless i and a long s name I and S.
        {"\u017fhift+\u0131", {{.shift = true}, "KeyI"}, ""},
        {"cmd+\u00df", {}, "Unknown key: SS"},
        {"\u00e4+\u00f6", {}, "Unknown key: \u00c4"},
        {"a+\ufb01", {}, "Invalid shortcut component: 'FI' in 'a+\ufb01'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_shortcut(c.text);
        if (*c.error == '\0') {
            ASSERT_TRUE(parsed.has_value()) << parsed.error();
            EXPECT_EQ(*parsed, c.key);
        } else {
            ASSERT_FALSE(parsed.has_value());
            EXPECT_EQ(parsed.error(), c.error);
        }
    }
}

class ShortcutCommands : public ::testing::Test {
protected:
    ShortcutCommands() : app(std::make_shared<shell::AppCore>()) {
        app.plugin(shell::global_shortcut::Builder().with_handler(shortcut_handler("shortcut-event")).build());
        app.listen("shortcut-event", [this](const shell::Event& e) { emitted.emplace_back(e.payload); });
    }
    ~ShortcutCommands() override {
        for (const char* name : {"open", "close", "other"}) (void)unregister_shortcut(app, name);
    }
    bool press(const HotKey& key) { return shell::testing::press_shortcut(app, key); }
    static std::string error_of(const CommandResult& r) { return r ? "" : r.error().get<std::string>(); }

    shell::AppHandle app;
    std::vector<std::string> emitted;
    const HotKey cmd_j{{.command = true}, "KeyJ"};
    const HotKey cmd_l{{.command = true}, "KeyL"};
};

TEST_F(ShortcutCommands, ANewShortcutFreesTheOldHotKeyAndPressesReachThePage) {
    ASSERT_TRUE(register_shortcut(app, "Cmd+J", "open"));
    EXPECT_TRUE(press(cmd_j));
    shell::testing::release_shortcut(app, cmd_j);
    EXPECT_EQ(emitted, std::vector<std::string>{R"({"eventName":"open"})"});

    ASSERT_TRUE(register_shortcut(app, "cmd+l", "open"));
    EXPECT_FALSE(press(cmd_j));  // the plugin no longer holds it
    EXPECT_TRUE(press(cmd_l));
    EXPECT_EQ(emitted.size(), 2u);

    // Re-registering the current hot key keeps it working, under the new text.
    ASSERT_TRUE(register_shortcut(app, "Command+L", "open"));
    EXPECT_TRUE(press(cmd_l));
    EXPECT_EQ(REGISTRY.entry("open")->shortcut_string, "Command+L");
}

TEST_F(ShortcutCommands, ARefusedReRegistrationKeepsThePreviousShortcut) {
    ASSERT_TRUE(register_shortcut(app, "Cmd+J", "open"));
    ASSERT_TRUE(register_shortcut(app, "Cmd+L", "close"));

    struct Case {
        const char* shortcut;
        const char* error;
    };
    shell::testing::hold_hot_key_elsewhere({{.alt = true}, "KeyJ"});
    const Case refused[] = {
        {"Cmd+Nope", "Unknown key: NOPE"},
        {"command+l", "Shortcut command+l is already registered for event: close"},
        {"Alt+J", "Failed to register shortcut: hot key Alt+KeyJ is held by another application"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.shortcut);
        EXPECT_EQ(error_of(register_shortcut(app, c.shortcut, "open")), c.error);
        EXPECT_EQ(REGISTRY.entry("open")->shortcut_string, "Cmd+J");
        emitted.clear();
        EXPECT_TRUE(press(cmd_j));
        EXPECT_TRUE(press(cmd_l));
        EXPECT_EQ(emitted, (std::vector<std::string>{R"({"eventName":"open"})", R"({"eventName":"close"})"}));
    }
    shell::testing::hold_hot_key_elsewhere({{.alt = true}, "KeyJ"}, false);

    // A refused first registration leaves the event without any entry.
    shell::testing::hold_hot_key_elsewhere({{.alt = true}, "KeyK"});
    EXPECT_FALSE(register_shortcut(app, "Alt+K", "other"));
    EXPECT_FALSE(REGISTRY.entry("other"));
    shell::testing::hold_hot_key_elsewhere({{.alt = true}, "KeyK"}, false);
}

TEST_F(ShortcutCommands, UnregisteringGivesTheHotKeyUpOnce) {
    ASSERT_TRUE(register_shortcut(app, "Cmd+J", "open"));
    ASSERT_TRUE(unregister_shortcut(app, "open"));
    EXPECT_FALSE(press(cmd_j));
    EXPECT_EQ(error_of(unregister_shortcut(app, "open")), "Shortcut with event name 'open' not found");
    EXPECT_EQ(error_of(unregister_shortcut(app, "never")), "Shortcut with event name 'never' not found");
    // The hot key is free for another event now.
    ASSERT_TRUE(register_shortcut(app, "Cmd+J", "other"));
    EXPECT_TRUE(press(cmd_j));
    EXPECT_EQ(emitted, std::vector<std::string>{R"({"eventName":"other"})"});
}

TEST_F(ShortcutCommands, AFailedUnregistrationKeepsTheEntry) {
    ASSERT_TRUE(register_shortcut(app, "Cmd+J", "open"));
    // The plugin lost the hot key behind the host's back: the entry is put back.
    ASSERT_TRUE(app.try_state<shell::global_shortcut::GlobalShortcut>()->unregister(cmd_j));
    EXPECT_EQ(error_of(unregister_shortcut(app, "open")),
              "Failed to unregister shortcut: hot key Command+KeyJ is not registered");
    EXPECT_TRUE(REGISTRY.entry("open"));
}

}  // namespace
}  // namespace pellory_host::shortcuts

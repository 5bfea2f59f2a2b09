// The host's shortcut handler: a press of a hot key held by the registry emits "shortcut-event"
// with the event name once; releases and unknown hot keys emit nothing.
#include <gtest/gtest.h>
#include <vector>

#include "overlay/shortcuts/handler.h"
#include "overlay/shortcuts/registry.h"
#include "shell/app_core.h"

namespace pellory_host::shortcuts {
namespace {

using shell::global_shortcut::ShortcutState;

TEST(ShortcutHandler, PressOfARegisteredHotKeyEmitsItsEventNameOnce) {
    shell::AppHandle app(std::make_shared<shell::AppCore>());
    std::vector<std::string> emitted;
    app.listen("shortcut-event", [&emitted](const shell::Event& e) { emitted.emplace_back(e.payload); });

    const HotKey open_key{{.shift = true, .command = true}, "KeyO"};
    const HotKey other_key{{.control = true}, "KeyO"};
    ASSERT_EQ(REGISTRY.register_if_available({"Cmd+Shift+O", "open-panel", open_key}).value(), true);
    auto handler = shortcut_handler("shortcut-event");

    handler(app, open_key, ShortcutState::Pressed);
    handler(app, open_key, ShortcutState::Released);
    handler(app, other_key, ShortcutState::Pressed);
    EXPECT_EQ(emitted, std::vector<std::string>{R"({"eventName":"open-panel"})"});

    // An event that gave its hot key up no longer hears it.
    ASSERT_TRUE(REGISTRY.unregister_shortcut("open-panel"));
    handler(app, open_key, ShortcutState::Pressed);
    EXPECT_EQ(emitted.size(), 1u);
}

TEST(ShortcutRegistry, OneEventNamePerHotKey) {
    ShortcutRegistry registry;
    const HotKey k{{.command = true}, "KeyK"};
    ASSERT_EQ(registry.register_if_available({"Cmd+K", "a", k}).value(), true);
    EXPECT_EQ(registry.register_if_available({"cmd + k", "a", k}).value(), false);
    auto taken = registry.register_if_available({"Command+K", "b", k});
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), "Shortcut Command+K is already registered for event: a");
    EXPECT_EQ(registry.event_name_for(k), "a");
    EXPECT_FALSE(registry.unregister_shortcut("b"));
    auto removed = registry.unregister_shortcut("a");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->shortcut_string, "Cmd+K");
    EXPECT_FALSE(registry.event_name_for(k));
}

}  // namespace
}  // namespace pellory_host::shortcuts

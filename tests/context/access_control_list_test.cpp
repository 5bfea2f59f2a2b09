#include "context/access_control_list.h"

#include <gtest/gtest.h>

namespace {

TEST(AccessControlListTest, GrantsTheListedCommandsToLocalPagesOfEveryWindow) {
    const shell::AccessControl acl = context::access_control_list();
    struct Case {
        const char* key;
        bool local;
        const char* window;
        bool allowed;
    };
    const Case cases[] = {
        {"plugin:window|set_size", true, "main", true},
        {"plugin:window|set_size", true, "w-1f0c", true},
        {"plugin:window|set_size", false, "main", false},
        {"plugin:webview|create_webview_window", true, "main", true},
        {"plugin:event|emit_to", true, "main", true},
        {"plugin:menu|set_as_help_menu_for_nsapp", true, "main", true},
        {"plugin:tray|set_show_menu_on_left_click", true, "main", true},
        {"plugin:shell|open", true, "main", true},
        {"plugin:opener|reveal_item_in_dir", true, "main", true},
        {"plugin:window|destroy", true, "main", true},  // the command itself limits it to the caller's window
        {"plugin:window|close", true, "main", false},
        {"plugin:window|set_focus", true, "main", false},
        {"plugin:window|set_ignore_cursor_events", true, "main", false},
        {"plugin:webview|webview_close", true, "main", false},
        {"plugin:app|set_dock_visibility", true, "main", false},
        {"plugin:image|new", true, "main", false},
        {"plugin:global-shortcut|register", true, "main", false},
        {"plugin:opener|open_path", true, "main", false},
        {"plugin:shell|execute", true, "main", false},
        {"plugin:shell|spawn", true, "main", false},
        {"plugin:window|SET_SIZE", true, "main", false},
        {"plugin:window|set_size ", true, "main", false},
        {"get_platform_type", true, "main", true},
        {"get_platform_type", false, "main", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.local ? " local" : " remote"));
        auto refusal = shell::check_access(acl, c.key, c.local, c.window);
        if (c.allowed) {
            EXPECT_EQ(refusal, std::nullopt);
        } else {
            EXPECT_EQ(refusal, "Command " + std::string(c.key) + " not allowed by ACL");
        }
    }
}

TEST(AccessControlListTest, EntriesAreSortedUniqueAndOnlyTheDestroyGrantIsNarrowed) {
    const shell::AccessControl acl = context::access_control_list();
    for (size_t i = 1; i < acl.allowed.size(); ++i) EXPECT_LT(acl.allowed[i - 1].key, acl.allowed[i].key);
    for (const auto& entry : acl.allowed) {
        SCOPED_TRACE(entry.key);
        EXPECT_EQ(entry.grants.size(), entry.key == "plugin:shell|open" ? 2u : 1u);
        for (const auto& g : entry.grants) {
            EXPECT_TRUE(g.local_only);
            EXPECT_EQ(g.windows, std::vector<std::string>{"*"});
            EXPECT_TRUE(g.webviews.empty());
            EXPECT_EQ(g.own_window_only, entry.key == "plugin:window|destroy");
        }
    }
    EXPECT_TRUE(acl.denied.empty());
    ASSERT_NE(acl.group_scope("opener"), nullptr);
    EXPECT_EQ(acl.group_scope("opener")->allow.size(), 4u);
    EXPECT_EQ(acl.group_scope("shell"), nullptr);
}

}  // namespace

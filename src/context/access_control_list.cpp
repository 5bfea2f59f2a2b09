#include "context/access_control_list.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace context {
namespace {

struct Group {
    std::string_view name;
    std::initializer_list<std::string_view> commands;
};

// Granted whole to local pages of every window.
const Group kGranted[] = {
    {"app", {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener", "remove_listener"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"menu",
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp",
      "is_checked",
      "set_checked",
      "set_icon"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"resources", {"close"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
      "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
    {"webview",
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools", "create_webview",
      "create_webview_window"}},
    {"window",
     {"get_all_windows",
      "scale_factor",
      "inner_position",
      "outer_position",
      "inner_size",
      "outer_size",
      "is_fullscreen",
      "is_minimized",
      "is_maximized",
      "is_focused",
      "is_decorated",
      "is_resizable",
      "is_maximizable",
      "is_minimizable",
      "is_closable",
      "is_visible",
      "is_enabled",
      "title",
      "current_monitor",
      "primary_monitor",
      "monitor_from_point",
      "available_monitors",
      "cursor_position",
      "theme",
      "is_always_on_top",
      "internal_toggle_maximize",
      "create",
      "hide",
      "show",
      "set_always_on_top",
      "set_decorations",
      "set_position",
      "set_resizable",
      "set_shadow",
      "set_size",
      "set_skip_taskbar",
      "set_title"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
};

shell::Grant every_local_window() { return shell::Grant{true, {"*"}, {}, false}; }

std::string key(std::string_view group, std::string_view command) {
    return "plugin:" + std::string(group) + "|" + std::string(command);
}

}  // namespace

shell::AccessControl access_control_list() {
    shell::AccessControl acl;
    for (const Group& group : kGranted)
        for (std::string_view command : group.commands)
            acl.allowed.push_back({key(group.name, command), {every_local_window()}});
    // The shell plugin's open permission is granted twice: by itself and as its default set.
    acl.allowed.push_back({key("shell", "open"), {every_local_window(), every_local_window()}});
    // A page may close its own window, and no other.
    shell::Grant own_window = every_local_window();
    own_window.own_window_only = true;
    acl.allowed.push_back({key("window", "destroy"), {own_window}});
    std::sort(acl.allowed.begin(), acl.allowed.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    acl.group_scopes["opener"].allow = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    return acl;
}

}  // namespace context

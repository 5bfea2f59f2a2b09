#include "app/command_table.h"

#include "app/commands/arguments.h"
#include "app/logging/api.h"
#include "app/logging_setup.h"
#include "bridges/document_api/document_server_service.h"
#include "overlay/command_result.h"
#include "overlay/dev_tools/dev_tools.h"
#include "overlay/dock_position/dock_position.h"
#include "overlay/mouse_tracking/commands.h"
#include "overlay/mouse_tracking/shell_windows.h"
#include "overlay/page_types.h"
#include "overlay/shortcuts/commands.h"
#include "overlay/window_configuration/additional_window_configuration.h"
#include "overlay/window_configuration/apply.h"
#include "shell/runtime.h"
#include "support/log.h"

namespace pellory_host {
namespace {

namespace jr = support::json_read;
using nlohmann::json;
using shell::Invoke;

constexpr const char* kNotWebviewWindow = "current webview is not a WebviewWindow";
constexpr const char* kHandOverFailed = "runtime error: failed to send message to the webview";
constexpr const char* kResetWebviews = "[reset_webviews] is only available in debug builds";
constexpr std::string_view kTopTarget = "pellory_host";
constexpr std::string_view kHotReloadTarget = "pellory_host::hot_reload::api";

// Reads one argument or ends the body with the argument error.
#define READ_ARG(var, key, reader)                                        \
    auto var##_read = commands::read_arg(invoke, key, reader);            \
    if (!var##_read) return command_error(std::move(var##_read).error()); \
    auto var = std::move(var##_read).value()

// Resolves the invoking webview window or ends the body.
#define WEBVIEW_WINDOW(var)                                    \
    auto var##_found = invoke.window();                        \
    if (!var##_found) return command_error(kNotWebviewWindow); \
    const shell::WebviewWindow& var = *var##_found

void answer(const shell::Responder& responder, CommandResult result) {
    if (result) {
        responder.resolve(std::move(result).value());
    } else {
        responder.reject(std::move(result).error());
    }
}

using Body = CommandResult (*)(const Invoke&);

// A command run as one task on the shared runtime, answered when the body returns.
shell::CommandTable::Command task(Body body) {
    return [body](Invoke invoke) {
        shell::async_runtime::spawn([body, invoke = std::move(invoke)] { answer(invoke.responder, body(invoke)); });
    };
}

// A command answered inside the handler, on the thread that delivers it.
shell::CommandTable::Command inline_command(Body body) {
    return [body](Invoke invoke) { answer(invoke.responder, body(invoke)); };
}

json label_field(const Invoke& invoke) { return invoke.webview_label; }

// --- task commands --------------------------------------------------------------------------

CommandResult write_log(const Invoke& invoke) {
    READ_ARG(message, "message", logging::api::read_log_message);
    logging::api::write_log(invoke.webview_label, message);
    return json(nullptr);
}

CommandResult open_devtools(const Invoke& invoke) {
    support::log::Span span(dev_tools::kTarget, "open_devtools");
    return dev_tools::commands::open_devtools(invoke.app);
}

CommandResult open_devtools_by_label(const Invoke& invoke) {
    READ_ARG(label, "label", jr::read_string);
    support::log::Span span(dev_tools::kTarget, "open_devtools_by_label", {{"label", label}});
    return dev_tools::commands::open_devtools_by_label(invoke.app, label);
}

CommandResult set_ignore_cursor_events(const Invoke& invoke) {
    WEBVIEW_WINDOW(window);
    READ_ARG(ignore, "ignore", jr::read_bool);
    support::log::Span span(kTopTarget, "set_ignore_cursor_events",
                            {{"ignore", ignore}, {"label", label_field(invoke)}});
    // The switch is carried out on the main thread. A switch that cannot be delivered is logged
    // and fails the call with null as its error value.
    auto switched = invoke.app.run_on_main_thread([window, ignore] {
        if (auto r = window.set_ignore_cursor_events(ignore); !r) {
            support::log::error(kTopTarget, "Failed to set ignore cursor events", {{"err", r.error().message}});
        }
    });
    if (!switched) {
        support::log::error(kTopTarget, "Failed to set ignore cursor events", {{"err", switched.error().message}});
        return command_error(json(nullptr));
    }
    return json(nullptr);
}

// Resolves the tracking-area state or ends the body.
#define TRACKING_STATE(var)                                         \
    auto var = invoke.app.try_state<mouse_tracking::PluginState>(); \
    if (!var) return command_error(mouse_tracking::commands::kStateNotManaged)

CommandResult tracking_area_create(const Invoke& invoke) {
    TRACKING_STATE(state);
    WEBVIEW_WINDOW(window);
    READ_ARG(options, "options", overlay::read_tracking_area_options);
    support::log::Span span(mouse_tracking::commands::kTarget, "tracking_area_create",
                            {{"options", overlay::log_text(options)}, {"label", label_field(invoke)}});
    return mouse_tracking::commands::tracking_area_create(*state, window.label(), options);
}

CommandResult tracking_area_delete(const Invoke& invoke) {
    TRACKING_STATE(state);
    WEBVIEW_WINDOW(window);
    READ_ARG(id, "trackingAreaId", jr::read_string);
    support::log::Span span(mouse_tracking::commands::kTarget, "tracking_area_delete",
                            {{"tracking_area_id", id}, {"label", label_field(invoke)}});
    auto tracked = mouse_tracking::tracked_window(invoke.app, window);
    return mouse_tracking::commands::tracking_area_delete(*state, *tracked, window.label(), id);
}

CommandResult tracking_area_set_rect(const Invoke& invoke) {
    TRACKING_STATE(state);
    WEBVIEW_WINDOW(window);
    READ_ARG(id, "trackingAreaId", jr::read_string);
    READ_ARG(rect, "rect", overlay::read_rect);
    support::log::Span span(
        mouse_tracking::commands::kTarget, "tracking_area_set_rect",
        {{"tracking_area_id", id}, {"rect", overlay::log_text(rect)}, {"label", label_field(invoke)}});
    auto tracked = mouse_tracking::tracked_window(invoke.app, window);
    return mouse_tracking::commands::tracking_area_set_region(*state, *tracked, window.label(), id, rect);
}

CommandResult tracking_area_set_insets(const Invoke& invoke) {
    TRACKING_STATE(state);
    WEBVIEW_WINDOW(window);
    READ_ARG(id, "trackingAreaId", jr::read_string);
    READ_ARG(insets, "insets", overlay::read_edge_insets);
    support::log::Span span(
        mouse_tracking::commands::kTarget, "tracking_area_set_insets",
        {{"tracking_area_id", id}, {"insets", overlay::log_text(insets)}, {"label", label_field(invoke)}});
    auto tracked = mouse_tracking::tracked_window(invoke.app, window);
    return mouse_tracking::commands::tracking_area_set_region(*state, *tracked, window.label(), id, insets);
}

CommandResult get_pointer_monitor(const Invoke& invoke) {
    WEBVIEW_WINDOW(window);
    support::log::Span span(mouse_tracking::commands::kTarget, "get_pointer_monitor");
    return mouse_tracking::commands::get_pointer_monitor(window);
}

CommandResult register_shortcut(const Invoke& invoke) {
    READ_ARG(shortcut, "shortcutString", jr::read_string);
    READ_ARG(event_name, "eventName", jr::read_string);
    support::log::Span span(kTopTarget, "register_shortcut",
                            {{"shortcut_string", shortcut}, {"event_name", event_name}});
    return shortcuts::register_shortcut(invoke.app, shortcut, event_name);
}

CommandResult unregister_shortcut(const Invoke& invoke) {
    READ_ARG(event_name, "eventName", jr::read_string);
    support::log::Span span(kTopTarget, "unregister_shortcut", {{"event_name", event_name}});
    return shortcuts::unregister_shortcut(invoke.app, event_name);
}

CommandResult reset_webviews(const Invoke&) {
    support::log::Span span(kHotReloadTarget, "reset_webviews");
    return command_error(kResetWebviews);
}

CommandResult get_dock_position(const Invoke& invoke) {
    auto state = invoke.app.try_state<dock_position::DockPositionState>();
    support::log::Span span(dock_position::kTarget, "get_dock_position",
                            {{"state", state ? state->debug() : "DockPositionState"}});
    return dock_position::get_dock_position(invoke.app);
}

// --- the long poll ---------------------------------------------------------------------------

void get_message_for_webview(Invoke invoke) {
    // Only the main window's page takes companion messages.
    if (invoke.webview_label != "main") {
        invoke.responder.reject(kMainWebviewOnly);
        return;
    }
    auto worker_id = commands::read_arg(invoke, "workerId", jr::read_string);
    if (!worker_id) {
        invoke.responder.reject(worker_id.error());
        return;
    }
    auto server = invoke.app.try_state<document_api::DocumentServerService>();
    if (!server) {
        invoke.responder.reject("state not managed for command `get_message_for_webview`");
        return;
    }
    server->get_message_for_webview(std::move(worker_id).value(), [responder = invoke.responder](auto text) {
        if (text) {
            responder.resolve(std::move(text).value());
        } else {
            responder.reject(std::move(text).error());
        }
    });
}

// --- inline commands -------------------------------------------------------------------------

CommandResult get_platform_type(const Invoke&) {
    support::log::Span span(kTopTarget, "get_platform_type");
    return json("macos");
}

// Reads the `config` argument; a key that the page's text of it repeats is refused.
auto config_reader(const Invoke& invoke) {
    return [&invoke](const json& value) {
        return window_configuration::read_additional_window_configuration(value,
                                                                          commands::repeated_members(invoke, "config"));
    };
}

// Hands the configuration to the main thread: at once when already there (the shell delivers
// invocations there), queued otherwise. The work holds the window resolved now; when that window
// is gone by the time the work runs (or none was found), the failure is logged as for any other.
CommandResult hand_over_configuration(const Invoke& invoke, std::optional<shell::WebviewWindow> window,
                                      window_configuration::AdditionalWindowConfiguration config) {
    auto app = invoke.app;
    auto work = [window = std::move(window), config] {
        if (window) {
            window_configuration::apply_configuration_on_main_thread(*window, config);
        } else {
            window_configuration::report_configuration_failure("window not found");
        }
    };
    if (app.on_main_thread()) {
        work();
        return json(nullptr);
    }
    if (!app.run_on_main_thread(std::move(work))) return command_error(kHandOverFailed);
    return json(nullptr);
}

// The invoking window, whatever webviews it holds: no webview-window check here.
CommandResult window_apply_additional_configuration(const Invoke& invoke) {
    const std::string& window = invoke.webview_label;
    READ_ARG(config, "config", config_reader(invoke));
    support::log::Span span(window_configuration::kTarget, "window_apply_additional_configuration",
                            {{"window", window}, {"config", window_configuration::log_text(config)}});
    return hand_over_configuration(invoke, invoke.app.get_webview_window(window), config);
}

CommandResult webview_window_apply_additional_configuration(const Invoke& invoke) {
    WEBVIEW_WINDOW(window);
    READ_ARG(config, "config", config_reader(invoke));
    support::log::Span span(window_configuration::kTarget, "webview_window_apply_additional_configuration",
                            {{"window", window.label()}, {"config", window_configuration::log_text(config)}});
    return hand_over_configuration(invoke, window, config);
}

CommandResult webview_window_apply_additional_configuration_by_label(const Invoke& invoke) {
    READ_ARG(label, "label", jr::read_string);
    READ_ARG(config, "config", config_reader(invoke));
    support::log::Span span(window_configuration::kTarget, "webview_window_apply_additional_configuration_by_label",
                            {{"label", label}, {"config", window_configuration::log_text(config)}});
    auto window = invoke.app.get_webview_window(label);
    if (!window) return command_error("Window with label '" + label + "' not found");
    return hand_over_configuration(invoke, std::move(window), config);
}

#undef READ_ARG
#undef WEBVIEW_WINDOW

}  // namespace

shell::CommandTable command_table() {
    shell::CommandTable table;
    table.add("write_log", task(write_log));
    // The long poll only hands the call to the document server's thread.
    table.add("get_message_for_webview", get_message_for_webview, shell::Delivery::page_thread);
    table.add("open_devtools", task(open_devtools));
    table.add("open_devtools_by_label", task(open_devtools_by_label));
    table.add("set_ignore_cursor_events", task(set_ignore_cursor_events));
    table.add("tracking_area_create", task(tracking_area_create));
    table.add("tracking_area_delete", task(tracking_area_delete));
    table.add("tracking_area_set_rect", task(tracking_area_set_rect));
    table.add("tracking_area_set_insets", task(tracking_area_set_insets));
    table.add("get_pointer_monitor", task(get_pointer_monitor));
    table.add("register_shortcut", task(register_shortcut));
    table.add("unregister_shortcut", task(unregister_shortcut));
    table.add("get_platform_type", inline_command(get_platform_type));
    table.add("reset_webviews", task(reset_webviews));
    table.add("window_apply_additional_configuration", inline_command(window_apply_additional_configuration));
    table.add("webview_window_apply_additional_configuration",
              inline_command(webview_window_apply_additional_configuration));
    table.add("webview_window_apply_additional_configuration_by_label",
              inline_command(webview_window_apply_additional_configuration_by_label));
    table.add("get_dock_position", task(get_dock_position));
    return table;
}

}  // namespace pellory_host

#include "app/typed_interface/export.h"

#include "app/typed_interface/shared_types.h"

namespace pellory_host::typed_interface {
namespace {

// Documentation of the three window-configuration commands.
constexpr const char* kApplyConfigurationDoc = R"doc( Apply additional window configuration to a webview window

 @param config - The additional window configuration to apply.

 The properties of `AdditionalWindowConfiguration` belong in the platform-specific
 window initialisers; instead, call this command right after the window has been created.

 Absent fields stay put.

 Example:
 ```ts
 const win = new WebviewWindow("overlay", { url: "overlay.html" });
 await win.once("window-created", async () => {
   await commands.windowApplyAdditionalConfiguration({
     prevents_activation: true,
     allows_cursor_interaction_when_inactive: true,
     hides_when_application_deactivates: false,
     focus_policy: "keyOnly",
   });
 });
 ```)doc";

constexpr const char* kApplyConfigurationToInvokerDoc =
    R"doc( Apply additional window configuration to a webview window (auto-resolves to invoking window)

 @param config - The additional window configuration to apply.

 This form resolves the window automatically: it applies to the window whose page calls it,
 so call it from the window that needs the configuration. To configure a window from another
 window's context, use `webview_window_apply_additional_configuration_by_label` instead.

 The properties of `AdditionalWindowConfiguration` belong in the platform-specific
 window initialisers; instead, call this command right after the window has been created.

 Absent fields stay as-is.

 Example:
 ```ts
 const win = getCurrentWebviewWindow();
 await win.once("window-created", async () => {
   await commands.webviewWindowApplyAdditionalConfiguration({
     prevents_activation: true,
     allows_cursor_interaction_when_inactive: true,
     hides_when_application_deactivates: false,
     focus_policy: "keyOnly",
   });
 });
 ```)doc";

constexpr const char* kApplyConfigurationByLabelDoc =
    R"doc( Apply additional window configuration to a webview window by label

 @param label - The label of the window to configure
 @param config - The additional window configuration to apply.

 The properties of `AdditionalWindowConfiguration` belong in the platform-specific
 window initialisers; instead, call this command right after the window has been created.

 Absent or null fields are unchanged.

 Example:
 ```ts
 const win = new WebviewWindow("overlay", { url: "overlay.html" });
 await win.once("window-created", async () => {
   await commands.webviewWindowApplyAdditionalConfigurationByLabel("overlay", {
     prevents_activation: true,
     allows_cursor_interaction_when_inactive: true,
     hides_when_application_deactivates: false,
     focus_policy: "keyOnly",
   });
 });
 ```)doc";

Type describe_log_level(TypeCollection& types) {
    NamedType t = named_enumeration("LogLevel", "e8d20c41", "src/app/logging/log_message.h",
                                    {"error", "warn", "info", "verbose"});
    t.documentation = " Mirrors the level type of our front-end logging package.";
    return insert_named(types, std::move(t));
}

Type describe_log_message(TypeCollection& types) {
    auto level = describe_log_level(types);
    NamedType t =
        named_object("LogMessage", "3b7f9a12", "src/app/logging/log_message.h",
                     {{"logger", Type::nullable(Type::string()), " Name of the logger that produced the message"},
                      {"context", Type::nullable(Type::string()),
                       " Additional information about the context in which the message was produced."},
                      {"level", level, " Log level of the message."},
                      {"text", Type::string(), " The message itself."}});
    t.documentation = " A simplified version of the message type of our front-end logging package.";
    return insert_named(types, std::move(t));
}

Type describe_message_for_webview(TypeCollection& types) {
    NamedType t;
    t.name = "MessageForWebview";
    t.identity = "MessageForWebview@90c4e5b6";
    t.source_location = "src/bridges/long_poll.h";
    t.shape = NamedType::Shape::Newtype;
    t.fields = {{"", Type::string(), ""}};
    return insert_named(types, std::move(t));
}

Type describe_platform_type(TypeCollection& types) {
    return insert_named(types, named_enumeration("PlatformType", "6a1e07fd", "src/app/commands/platform_type.h",
                                                 {"windows", "macos", "unknown"}));
}

CommandResult pair(Type success, Type error) {
    return {CommandResult::Kind::Pair, std::move(success), std::move(error)};
}
CommandResult value(Type success) { return {CommandResult::Kind::Value, std::move(success), Type::unit()}; }

CommandDescription command(std::string name, bool asynchronous, std::vector<std::pair<std::string, Type>> arguments,
                           std::optional<CommandResult> result, std::string documentation = {}) {
    return {std::move(name),          asynchronous, std::move(arguments), std::move(result),
            std::move(documentation), std::nullopt};
}

}  // namespace

void describe_page_event_payloads(TypeCollection& types) {
    struct Payload {
        const char* name;
        const char* hash;
        const char* location;
    };
    for (const Payload& p :
         {Payload{"LineForStdout", "5d0a7c3e", "src/bridges/stdio_api/stdio_webview_bridge.h"},
          Payload{"LineFromStdin", "b41e9f26", "src/bridges/stdio_api/stdio_webview_bridge.h"},
          Payload{"MessageForTcpSocket", "7e93d1a8", "src/bridges/document_api/document_server.h"}}) {
        NamedType t;
        t.name = p.name;
        t.identity = std::string(p.name) + "@" + p.hash;
        t.source_location = p.location;
        t.shape = NamedType::Shape::Newtype;
        t.fields = {{"", Type::string(), ""}};
        insert_named(types, std::move(t));
    }
    describe_pointer_event_did_emit(types);
    describe_pointer_monitor_did_change(types);
    describe_dock_position_did_change(types);
    describe_shortcut_event(types);
}

std::vector<CommandDescription> export_commands(TypeCollection& types) {
    const auto unit = Type::unit();
    const auto string = Type::string();
    std::vector<CommandDescription> commands;
    // Each command's argument types are inserted first, then its result type.
    {
        auto message = describe_log_message(types);
        commands.push_back(command("write_log", true, {{"message", message}}, std::nullopt));
    }
    {
        auto worker_id = string;
        auto result = describe_message_for_webview(types);
        commands.push_back(command("get_message_for_webview", true, {{"worker_id", worker_id}}, pair(result, string)));
    }
    commands.push_back(command("open_devtools", true, {}, pair(unit, unit)));
    commands.push_back(command("open_devtools_by_label", true, {{"label", string}}, pair(unit, unit)));
    commands.push_back(command("set_ignore_cursor_events", true, {{"ignore", Type::boolean()}}, pair(unit, unit)));
    commands.push_back(command("tracking_area_create", true, {{"options", describe_tracking_area_options(types)}},
                               pair(string, unit)));
    commands.push_back(command("tracking_area_delete", true, {{"tracking_area_id", string}}, pair(unit, unit)));
    commands.push_back(command("tracking_area_set_rect", true,
                               {{"tracking_area_id", string}, {"rect", describe_rect(types)}}, pair(unit, unit)));
    commands.push_back(command("tracking_area_set_insets", true,
                               {{"tracking_area_id", string}, {"insets", describe_edge_insets(types)}},
                               pair(unit, unit)));
    commands.push_back(command("get_pointer_monitor", true, {}, pair(Type::nullable(describe_monitor(types)), string)));
    commands.push_back(
        command("register_shortcut", true, {{"shortcut_string", string}, {"event_name", string}}, pair(unit, string)));
    commands.push_back(command("unregister_shortcut", true, {{"event_name", string}}, pair(unit, string)));
    commands.push_back(command("get_platform_type", false, {}, value(describe_platform_type(types))));
    commands.push_back(command("reset_webviews", true, {}, pair(unit, string)));
    commands.push_back(command("window_apply_additional_configuration", false,
                               {{"config", describe_additional_window_configuration(types)}}, pair(unit, string),
                               kApplyConfigurationDoc));
    commands.push_back(command("webview_window_apply_additional_configuration", false,
                               {{"config", describe_additional_window_configuration(types)}}, pair(unit, string),
                               kApplyConfigurationToInvokerDoc));
    commands.push_back(command("webview_window_apply_additional_configuration_by_label", false,
                               {{"label", string}, {"config", describe_additional_window_configuration(types)}},
                               pair(unit, string), kApplyConfigurationByLabelDoc));
    commands.push_back(
        command("get_dock_position", true, {}, value(describe_dock_position(types)), " Get the current dock position"));
    return commands;
}

}  // namespace pellory_host::typed_interface

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "app/command_table.h"
#include "app/typed_interface/export.h"
#include "app/typed_interface/shared_types.h"

namespace pellory_host::typed_interface {
namespace {

// The page's eighteen commands, in registration order.
const std::vector<std::string> kEighteenCommands{
    "write_log",
    "get_message_for_webview",
    "open_devtools",
    "open_devtools_by_label",
    "set_ignore_cursor_events",
    "tracking_area_create",
    "tracking_area_delete",
    "tracking_area_set_rect",
    "tracking_area_set_insets",
    "get_pointer_monitor",
    "register_shortcut",
    "unregister_shortcut",
    "get_platform_type",
    "reset_webviews",
    "window_apply_additional_configuration",
    "webview_window_apply_additional_configuration",
    "webview_window_apply_additional_configuration_by_label",
    "get_dock_position",
};

TEST(TypedInterface, DescribesTheCommandTableRowForRow) {
    TypeCollection types;
    auto commands = export_commands(types);
    std::vector<std::string> names;
    std::vector<std::string> handler_bound;
    for (const auto& c : commands) {
        names.push_back(c.name);
        if (!c.asynchronous) handler_bound.push_back(c.name);
        EXPECT_FALSE(c.deprecation.has_value()) << c.name;
        if (c.name == "write_log") {
            EXPECT_FALSE(c.result.has_value());
        } else if (c.name == "get_platform_type" || c.name == "get_dock_position") {
            ASSERT_TRUE(c.result.has_value());
            EXPECT_EQ(c.result->kind, CommandResult::Kind::Value) << c.name;
        } else {
            ASSERT_TRUE(c.result.has_value()) << c.name;
            EXPECT_EQ(c.result->kind, CommandResult::Kind::Pair) << c.name;
        }
    }
    EXPECT_EQ(names, pellory_host::command_table().names());
    EXPECT_EQ(names, kEighteenCommands);
    EXPECT_EQ(handler_bound, (std::vector<std::string>{"get_platform_type", "window_apply_additional_configuration",
                                                       "webview_window_apply_additional_configuration",
                                                       "webview_window_apply_additional_configuration_by_label"}));

    // Host (snake_case) argument names.
    EXPECT_EQ(commands[1].arguments.at(0).first, "worker_id");
    EXPECT_EQ(commands[10].arguments.at(0).first, "shortcut_string");
    EXPECT_EQ(commands[10].arguments.at(1).first, "event_name");
    EXPECT_EQ(commands[8].arguments.at(1).first, "insets");
    // get_pointer_monitor: nullable Monitor, error string.
    EXPECT_EQ(commands[9].result->success.kind, Type::Kind::Nullable);
    EXPECT_EQ(commands[9].result->error.kind, Type::Kind::String);
}

TEST(TypedInterface, NamedTypesAreInsertedOnceAndEarlierEntriesStay) {
    TypeCollection types;
    describe_rect(types);
    types.begin()->second.documentation = " inserted earlier";
    auto commands = export_commands(types);

    std::map<std::string, int> by_name;
    for (const auto& [identity, type] : types) ++by_name[type.name];
    for (const char* name : {"LogLevel", "LogMessage", "MessageForWebview", "TrackingAreaOptions", "EdgeInsets",
                             "PlatformType", "Rect", "Monitor", "DockPosition", "AdditionalWindowConfiguration"})
        EXPECT_EQ(by_name[name], 1) << name;
    for (const auto& [identity, type] : types)
        if (type.name == "Rect") {
            EXPECT_EQ(type.documentation, " inserted earlier");
        }

    const auto& log_message = types.at(commands[0].arguments.at(0).second.identity);
    ASSERT_EQ(log_message.fields.size(), 4u);
    EXPECT_EQ(log_message.fields[0].documentation, " Name of the logger that produced the message");
    EXPECT_EQ(types.at(log_message.fields[2].type.identity).variants,
              (std::vector<std::string>{"error", "warn", "info", "verbose"}));
}

// The named type a reference points to.
const NamedType& named(const TypeCollection& types, const Type& reference) {
    EXPECT_EQ(reference.kind, Type::Kind::Reference);
    return types.at(reference.identity);
}

// "name:kind" per field, a reference naming its type and a nullable value marked with "?".
std::vector<std::string> field_shapes(const TypeCollection& types, const NamedType& type) {
    std::vector<std::string> out;
    for (const auto& f : type.fields) {
        const Type* t = &f.type;
        std::string suffix;
        if (t->kind == Type::Kind::Nullable) {
            t = t->inner.get();
            suffix = "?";
        }
        std::string kind = t->kind == Type::Kind::Reference ? types.at(t->identity).name
                           : t->kind == Type::Kind::String  ? "string"
                           : t->kind == Type::Kind::Number  ? "number"
                           : t->kind == Type::Kind::Boolean ? "boolean"
                                                            : "other";
        out.push_back(f.name + ":" + kind + suffix);
    }
    return out;
}

TEST(TypedInterface, EveryTypedEventPayloadIsDescribedOnceWithItsKeysAndTheTypesItNames) {
    TypeCollection types;
    describe_page_event_payloads(types);
    describe_page_event_payloads(types);
    std::map<std::string, const NamedType*> by_name;
    for (const auto& [identity, type] : types) {
        EXPECT_EQ(identity.rfind(type.name + "@", 0), 0u) << identity;
        EXPECT_TRUE(by_name.emplace(type.name, &type).second) << type.name << " entered twice";
    }
    std::vector<std::string> names;
    for (const auto& [name, type] : by_name) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"DockPosition", "DockPositionDidChange", "LineForStdout", "LineFromStdin",
                                        "MessageForTcpSocket", "Monitor", "PointerEventDidEmit", "PointerEventKind",
                                        "PointerMonitorDidChange", "Position", "Rect", "ShortcutEvent"}));

    for (const char* text : {"LineForStdout", "LineFromStdin", "MessageForTcpSocket"}) {
        SCOPED_TRACE(text);
        const NamedType& t = *by_name.at(text);
        EXPECT_EQ(t.shape, NamedType::Shape::Newtype);
        ASSERT_EQ(t.fields.size(), 1u);
        EXPECT_EQ(t.fields[0].name, "");
        EXPECT_EQ(t.fields[0].type.kind, Type::Kind::String);
        EXPECT_EQ(t.documentation, "");
    }

    struct Shape {
        const char* name;
        std::vector<std::string> fields;
        std::string documentation;
    };
    const Shape objects[] = {
        {"PointerEventDidEmit", {"kind:PointerEventKind", "position:Position", "window_label:string"}, ""},
        {"Position", {"x:number", "y:number"}, ""},
        {"PointerMonitorDidChange", {"monitor:Monitor?"}, ""},
        {"Monitor", {"bounds:Rect", "scaleFactor:number"}, ""},
        {"Rect", {"x:number", "y:number", "width:number", "height:number"}, ""},
        {"DockPositionDidChange", {"position:DockPosition"}, " Event emitted when the dock position changes"},
        {"ShortcutEvent", {"eventName:string"}, ""},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.name);
        const NamedType& t = *by_name.at(o.name);
        EXPECT_EQ(t.shape, NamedType::Shape::Object);
        EXPECT_EQ(field_shapes(types, t), o.fields);
        EXPECT_EQ(t.documentation, o.documentation);
        for (const auto& f : t.fields) EXPECT_EQ(f.documentation, "") << f.name;
    }
    EXPECT_EQ(by_name.at("PointerEventKind")->variants,
              (std::vector<std::string>{"pointermove", "pointerdown", "pointerup", "pointerenter", "pointerleave"}));
    EXPECT_EQ(by_name.at("PointerEventKind")->documentation, "");
    EXPECT_EQ(by_name.at("DockPosition")->variants,
              (std::vector<std::string>{"unknown", "left", "right", "bottom", "top"}));
    EXPECT_NE(by_name.at("DockPosition")->documentation, "");
}

TEST(TypedInterface, TheWindowConfigurationsFieldsCarryTheirDescriptions) {
    TypeCollection types;
    const NamedType& config = named(types, describe_additional_window_configuration(types));
    EXPECT_EQ(
        field_shapes(types, config),
        (std::vector<std::string>{"prevents_activation:boolean?", "allows_cursor_interaction_when_inactive:boolean?",
                                  "hides_when_application_deactivates:boolean?", "focus_policy:VLWindowFocusPolicy?"}));
    const std::vector<std::string> first_lines = {
        " This property controls whether the application is activated during interaction with the window.",
        " This property controls whether the window allows cursor interaction when the application is inactive.",
        " This property controls whether a window automatically hides itself when its owning application becomes "
        "inactive",
        " This property controls the window's focus behavior.",
    };
    ASSERT_EQ(config.fields.size(), first_lines.size());
    for (size_t i = 0; i < first_lines.size(); ++i) {
        SCOPED_TRACE(config.fields[i].name);
        const auto& doc = config.fields[i].documentation;
        EXPECT_EQ(doc.substr(0, doc.find('\n')), first_lines[i]);
    }
    EXPECT_NE(config.fields[0].documentation.find("NSPanel"), std::string::npos);
    EXPECT_NE(config.fields[3].documentation.find("key/main"), std::string::npos);
}

// "window_apply_additional_configuration" as the page's bindings call it:
// "windowApplyAdditionalConfiguration".
std::string camel_case(const std::string& name) {
    std::string out;
    bool upper = false;
    for (char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

// A documented command's text opens with its summary line, names each of the command's own
// arguments in their order with "@param", shows an example that calls this very command, and is
// written as lines that each begin with a space, as the bindings' comments take them. The other
// commands carry none.
TEST(TypedInterface, DocumentedCommandsDescribeTheirOwnArgumentsAndCalls) {
    TypeCollection types;
    auto commands = export_commands(types);
    struct Row {
        std::string name;
        std::string summary;
        bool example;
    };
    const Row rows[] = {
        {"window_apply_additional_configuration", " Apply additional window configuration to a webview window", true},
        {"webview_window_apply_additional_configuration",
         " Apply additional window configuration to a webview window (auto-resolves to invoking window)", true},
        {"webview_window_apply_additional_configuration_by_label",
         " Apply additional window configuration to a webview window by label", true},
        {"get_dock_position", " Get the current dock position", false},
    };
    std::set<std::string> documented;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        documented.insert(row.name);
        auto command =
            std::find_if(commands.begin(), commands.end(), [&](const auto& c) { return c.name == row.name; });
        ASSERT_NE(command, commands.end());
        const std::string& doc = command->documentation;
        EXPECT_EQ(doc.substr(0, doc.find('\n')), row.summary);
        std::vector<std::string> params;
        std::istringstream lines(doc);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                EXPECT_EQ(line.front(), ' ') << line;
            }
            const std::string param = " @param ";
            if (line.rfind(param, 0) == 0)
                params.push_back(line.substr(param.size(), line.find(' ', param.size()) - param.size()));
        }
        std::vector<std::string> arguments;
        for (const auto& argument : command->arguments) arguments.push_back(argument.first);
        EXPECT_EQ(params, arguments);
        EXPECT_EQ(doc.find("commands." + camel_case(row.name) + "(") != std::string::npos, row.example);
    }
    for (const auto& c : commands) {
        if (!documented.count(c.name)) {
            EXPECT_EQ(c.documentation, "") << c.name;
        }
    }
}

}  // namespace
}  // namespace pellory_host::typed_interface

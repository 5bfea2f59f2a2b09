#include "app/typed_interface/shared_types.h"

namespace pellory_host::typed_interface {
namespace {

constexpr const char* kPageTypes = "src/overlay/page_types.h";
constexpr const char* kPointerEvents = "src/overlay/pointer_events/pointer_events.h";
constexpr const char* kDockPosition = "src/overlay/dock_position/dock_position.h";
constexpr const char* kWindowConfiguration = "src/overlay/window_configuration/additional_window_configuration.h";
constexpr const char* kShortcuts = "src/overlay/shortcuts/handler.h";

constexpr const char* kPreventsActivationDoc =
    R"doc( This property controls whether the application is activated during interaction with the window.

 Note: it makes sense for non-activating panels (NSPanel).

 Note: by default, windows do not prevent activation when clicked (they activate the application).)doc";
constexpr const char* kAllowsCursorInteractionDoc =
    R"doc( This property controls whether the window allows cursor interaction when the application is inactive.

 Note: by default, windows do not allow cursor interaction when they are inactive.)doc";
constexpr const char* kHidesWhenDeactivatesDoc =
    " This property controls whether a window automatically hides itself when its owning application becomes "
    "inactive";
constexpr const char* kFocusPolicyDoc = R"doc( This property controls the window's focus behavior.
 It controls whether the window can become key/main and if it steals focus from other applications.)doc";

}  // namespace

Type describe_rect(TypeCollection& types) {
    return insert_named(types, named_object("Rect", "5f1c0a3e", kPageTypes,
                                            {{"x", Type::number(), ""},
                                             {"y", Type::number(), ""},
                                             {"width", Type::number(), ""},
                                             {"height", Type::number(), ""}}));
}

Type describe_monitor(TypeCollection& types) {
    auto rect = describe_rect(types);
    return insert_named(types, named_object("Monitor", "9b27d4e1", kPointerEvents,
                                            {{"bounds", rect, ""}, {"scaleFactor", Type::number(), ""}}));
}

Type describe_position(TypeCollection& types) {
    return insert_named(types, named_object("Position", "e4a1c9d2", kPointerEvents,
                                            {{"x", Type::number(), ""}, {"y", Type::number(), ""}}));
}

Type describe_pointer_event_kind(TypeCollection& types) {
    return insert_named(types,
                        named_enumeration("PointerEventKind", "0c5e8b71", kPointerEvents,
                                          {"pointermove", "pointerdown", "pointerup", "pointerenter", "pointerleave"}));
}

Type describe_pointer_event_did_emit(TypeCollection& types) {
    auto kind = describe_pointer_event_kind(types);
    auto position = describe_position(types);
    return insert_named(
        types, named_object("PointerEventDidEmit", "7d3f2a96", kPointerEvents,
                            {{"kind", kind, ""}, {"position", position, ""}, {"window_label", Type::string(), ""}}));
}

Type describe_pointer_monitor_did_change(TypeCollection& types) {
    auto monitor = describe_monitor(types);
    return insert_named(types, named_object("PointerMonitorDidChange", "b8e06f13", kPointerEvents,
                                            {{"monitor", Type::nullable(monitor), ""}}));
}

Type describe_dock_position(TypeCollection& types) {
    NamedType t =
        named_enumeration("DockPosition", "c3a8e290", kDockPosition, {"unknown", "left", "right", "bottom", "top"});
    t.documentation = " The host's representation of the Dock position.";
    return insert_named(types, std::move(t));
}

Type describe_dock_position_did_change(TypeCollection& types) {
    auto position = describe_dock_position(types);
    NamedType t = named_object("DockPositionDidChange", "52d9a0e7", kDockPosition, {{"position", position, ""}});
    t.documentation = " Event emitted when the dock position changes";
    return insert_named(types, std::move(t));
}

Type describe_shortcut_event(TypeCollection& types) {
    return insert_named(types,
                        named_object("ShortcutEvent", "93b4e5c0", kShortcuts, {{"eventName", Type::string(), ""}}));
}

Type describe_window_focus_policy(TypeCollection& types) {
    return insert_named(types, named_enumeration("VLWindowFocusPolicy", "4e6b1d77", kWindowConfiguration,
                                                 {"default", "disallowKeyAndMain", "keyOnly", "keyAndMain"}));
}

Type describe_additional_window_configuration(TypeCollection& types) {
    auto focus = describe_window_focus_policy(types);
    return insert_named(
        types,
        named_object(
            "AdditionalWindowConfiguration", "a07f3c58", kWindowConfiguration,
            {{"prevents_activation", Type::nullable(Type::boolean()), kPreventsActivationDoc},
             {"allows_cursor_interaction_when_inactive", Type::nullable(Type::boolean()), kAllowsCursorInteractionDoc},
             {"hides_when_application_deactivates", Type::nullable(Type::boolean()), kHidesWhenDeactivatesDoc},
             {"focus_policy", Type::nullable(focus), kFocusPolicyDoc}}));
}

Type describe_edge_insets(TypeCollection& types) {
    return insert_named(types, named_object("EdgeInsets", "71e09b4c", kPageTypes,
                                            {{"top", Type::number(), ""},
                                             {"left", Type::number(), ""},
                                             {"bottom", Type::number(), ""},
                                             {"right", Type::number(), ""}}));
}

Type describe_tracking_area_options(TypeCollection& types) {
    return insert_named(types,
                        named_object("TrackingAreaOptions", "2d94f6a0", kPageTypes,
                                     {{"emitEnterLeave", Type::boolean(), ""}, {"clickable", Type::boolean(), ""}}));
}

}  // namespace pellory_host::typed_interface

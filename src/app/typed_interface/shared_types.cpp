#include "app/typed_interface/shared_types.h"

namespace pellory_host::typed_interface {

Type describe_rect(TypeCollection& types) {
    return insert_named(types, named_object("Rect", "5f1c0a3e", "src/overlay/types.h",
                                            {{"x", Type::number(), ""},
                                             {"y", Type::number(), ""},
                                             {"width", Type::number(), ""},
                                             {"height", Type::number(), ""}}));
}

Type describe_monitor(TypeCollection& types) {
    auto rect = describe_rect(types);
    return insert_named(types, named_object("Monitor", "9b27d4e1", "src/overlay/types.h",
                                            {{"bounds", rect, ""}, {"scaleFactor", Type::number(), ""}}));
}

Type describe_dock_position(TypeCollection& types) {
    return insert_named(types, named_enumeration("DockPosition", "c3a8e290", "src/overlay/dock_position.h",
                                                 {"unknown", "left", "right", "bottom", "top"}));
}

Type describe_window_focus_policy(TypeCollection& types) {
    return insert_named(types,
                        named_enumeration("VLWindowFocusPolicy", "4e6b1d77", "src/overlay/window_configuration.h",
                                          {"default", "disallowKeyAndMain", "keyOnly", "keyAndMain"}));
}

Type describe_additional_window_configuration(TypeCollection& types) {
    auto focus = describe_window_focus_policy(types);
    return insert_named(types,
                        named_object("AdditionalWindowConfiguration", "a07f3c58", "src/overlay/window_configuration.h",
                                     {{"prevents_activation", Type::nullable(Type::boolean()), ""},
                                      {"allows_cursor_interaction_when_inactive", Type::nullable(Type::boolean()), ""},
                                      {"hides_when_application_deactivates", Type::nullable(Type::boolean()), ""},
                                      {"focus_policy", Type::nullable(focus), ""}}));
}

Type describe_edge_insets(TypeCollection& types) {
    return insert_named(types, named_object("EdgeInsets", "71e09b4c", "src/overlay/types.h",
                                            {{"top", Type::number(), ""},
                                             {"left", Type::number(), ""},
                                             {"bottom", Type::number(), ""},
                                             {"right", Type::number(), ""}}));
}

Type describe_tracking_area_options(TypeCollection& types) {
    return insert_named(types,
                        named_object("TrackingAreaOptions", "2d94f6a0", "src/overlay/types.h",
                                     {{"emitEnterLeave", Type::boolean(), ""}, {"clickable", Type::boolean(), ""}}));
}

}  // namespace pellory_host::typed_interface

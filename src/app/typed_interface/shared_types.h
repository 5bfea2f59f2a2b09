#pragma once
// Description routines of the named types that the page interface shares with the overlay
// behaviour; each inserts its type into the collection once and gives a reference to it.

#include "app/typed_interface/description.h"

namespace pellory_host::typed_interface {

Type describe_rect(TypeCollection& types);
Type describe_monitor(TypeCollection& types);
Type describe_position(TypeCollection& types);
Type describe_pointer_event_kind(TypeCollection& types);
Type describe_pointer_event_did_emit(TypeCollection& types);
Type describe_pointer_monitor_did_change(TypeCollection& types);
Type describe_dock_position(TypeCollection& types);
Type describe_dock_position_did_change(TypeCollection& types);
Type describe_shortcut_event(TypeCollection& types);
Type describe_window_focus_policy(TypeCollection& types);
Type describe_additional_window_configuration(TypeCollection& types);
Type describe_edge_insets(TypeCollection& types);
Type describe_tracking_area_options(TypeCollection& types);

}  // namespace pellory_host::typed_interface

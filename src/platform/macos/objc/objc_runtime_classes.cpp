#include "platform/macos/objc/objc_runtime_classes.h"

#include "platform/macos/appkit/appearance.h"
#include "platform/macos/appkit/application.h"
#include "platform/macos/appkit/cursor.h"
#include "platform/macos/appkit/dock_tile.h"
#include "platform/macos/appkit/pasteboard.h"
#include "platform/macos/appkit/text_input.h"
#include "platform/macos/appkit/view.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/core_graphics/display.h"
#include "platform/macos/foundation/foundation_objects.h"
#include "platform/macos/foundation/foundation_string.h"
#include "platform/macos/foundation/notification_center.h"
#include "platform/macos/webkit/webkit.h"

namespace objc::detail {

void load_platform_classes() {
    macos::detail::register_foundation_classes();
    macos::detail::register_notification_classes();
    macos::detail::register_screen_classes();
    macos::detail::register_string_classes();
    macos::detail::register_view_classes();
    macos::detail::register_dock_classes();
    macos::detail::register_text_input_methods();
    macos::detail::register_window_classes();
    macos::detail::register_application_classes();
    macos::detail::register_appearance_classes();
    macos::detail::register_cursor_classes();
    macos::detail::register_pasteboard_classes();
    macos::detail::register_webkit_classes();
}

}  // namespace objc::detail

#include "platform/macos/objc_runtime_classes.h"

#include "platform/macos/appearance.h"
#include "platform/macos/application.h"
#include "platform/macos/cursor.h"
#include "platform/macos/display.h"
#include "platform/macos/foundation_objects.h"
#include "platform/macos/foundation_string.h"
#include "platform/macos/notification_center.h"
#include "platform/macos/pasteboard.h"
#include "platform/macos/text_input.h"
#include "platform/macos/view.h"
#include "platform/macos/webkit.h"
#include "platform/macos/window.h"

namespace objc::detail {

void load_platform_classes() {
    macos::detail::register_foundation_classes();
    macos::detail::register_notification_classes();
    macos::detail::register_screen_classes();
    macos::detail::register_string_classes();
    macos::detail::register_view_classes();
    macos::detail::register_text_input_methods();
    macos::detail::register_window_classes();
    macos::detail::register_application_classes();
    macos::detail::register_appearance_classes();
    macos::detail::register_cursor_classes();
    macos::detail::register_pasteboard_classes();
    macos::detail::register_webkit_classes();
}

}  // namespace objc::detail

#include "overlay/window_configuration/apply.h"

#include <cstdint>

#include "native/focus_policy.h"
#include "platform/macos/appkit/view.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/foundation/thread.h"
#include "support/fatal.h"
#include "support/log.h"

namespace pellory_host::window_configuration {

shell::Result<void> apply_additional_configuration(const shell::WebviewWindow& window,
                                                   const AdditionalWindowConfiguration& config) {
    if (!macos::NSThread::isMainThread())
        support::fatal("apply_additional_configuration must be called on the main thread");
    auto handle = window.ns_view();
    if (!handle) return support::unexpected(std::move(handle).error());
    auto* view = objc::cast<macos::NSView>(handle.value());
    objc::id ns_window = view ? view->window() : nullptr;
    if (!ns_window) return shell::fail("the window's native handle is not an AppKit view in a window");

    // The native library's wrappers; they do nothing where the system lacks a private call.
    native::load_focus_policy_category();
    if (config.prevents_activation) {
        objc::send<void, objc::BOOL>(ns_window, "setPreventsActivationSafe:", *config.prevents_activation);
    }
    if (config.allows_cursor_interaction_when_inactive) {
        bool allows = *config.allows_cursor_interaction_when_inactive;
        objc::send<void, objc::BOOL>(ns_window, "setAllowsCursorRectsWhenInactiveSafe:", allows);
        objc::send<void, objc::BOOL>(ns_window, "setSetsCursorInBackgroundSafe:", allows);
    }
    if (config.hides_when_application_deactivates) {
        bool hides = *config.hides_when_application_deactivates;
        objc::send<void, objc::BOOL>(ns_window, "setCanHide:", hides);
        objc::send<void, objc::BOOL>(ns_window, "setHidesOnDeactivate:", hides);
    }
    if (config.focus_policy) {
        objc::send<void, std::int64_t>(ns_window, "setVLFocusPolicy:", static_cast<std::int64_t>(*config.focus_policy));
    }
    return {};
}

void apply_configuration_on_main_thread(const shell::WebviewWindow& window,
                                        const AdditionalWindowConfiguration& config) {
    if (auto applied = apply_additional_configuration(window, config); !applied) {
        report_configuration_failure(applied.error().message);
    }
}

void report_configuration_failure(std::string_view err) {
    support::log::error("pellory_host", "Failed to apply window configuration", {{"err", std::string(err)}});
}

}  // namespace pellory_host::window_configuration

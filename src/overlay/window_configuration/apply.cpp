#include "overlay/window_configuration/apply.h"

#include "support/log.h"

namespace pellory_host::window_configuration {

// The native window's setters come with the window-configuration module; until then nothing
// is sent and the window keeps its settings.
shell::Result<void> apply_additional_configuration(const shell::WebviewWindow&, const AdditionalWindowConfiguration&) {
    return {};
}

void apply_configuration_on_main_thread(const shell::WebviewWindow& window, const AdditionalWindowConfiguration& config) {
    if (auto applied = apply_additional_configuration(window, config); !applied) {
        support::log::error("pellory_host", "Failed to apply window configuration", {{"err", applied.error().message}});
    }
}

}  // namespace pellory_host::window_configuration

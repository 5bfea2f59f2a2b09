#include "overlay/window_configuration/native_plugin.h"

#include "native/webkit_tuning.h"
#include "native/window_exchange.h"

namespace pellory_host::window_configuration {

shell::Result<void> native_pellory_plugin_setup(shell::AppHandle&) {
    swizzle_wkwebview_initializer();
    swizzle_nswindow_initializer();
    return {};
}

}  // namespace pellory_host::window_configuration

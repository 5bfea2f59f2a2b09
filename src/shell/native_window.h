#pragma once
// The window backend that makes each webview window a window of the windowing layer.

#include "shell/window.h"

namespace shell {

// create: a window with the record's attributes (on the main thread, waiting for it from
// elsewhere); set_ignore_cursor_events: the window's click-through switch (deferred); close:
// releases the window, which closes it on the main thread.
WindowBackend native_window_backend();

}  // namespace shell

#pragma once
// GTK's own thread with its main loop. It starts, and initialises GTK, at the first post; work
// posted to it runs there in order. If GTK cannot start, posted work never runs (one error
// record says so) and the web views it would have made stay inert.

#include <functional>

namespace shell::web_engine {

void post_to_gtk(std::function<void()> work);
bool on_gtk_thread();

}  // namespace shell::web_engine

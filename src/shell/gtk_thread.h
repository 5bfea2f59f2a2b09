#pragma once
// GTK's own thread with its main loop. It starts, and initialises GTK, at the first post; work
// posted to it runs there in order. If GTK cannot start, posted work never runs (one error
// record says so) and the web views it would have made stay inert.

#include <functional>

namespace shell::web_engine {

void post_to_gtk(std::function<void()> work);
bool on_gtk_thread();

// For a process that ends by returning from main: holds GTK's thread in a task that never ends,
// so that it runs nothing while the libraries under GTK free their tables at exit. Returns once
// the thread is held (at once when GTK never started).
void hold_gtk_thread_for_exit();

}  // namespace shell::web_engine

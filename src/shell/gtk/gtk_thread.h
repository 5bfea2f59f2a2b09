#pragma once
// GTK's own thread with its main loop. It starts, and initialises GTK, at start_gtk or else at
// the first post; work posted to it runs there in order. If GTK cannot start, posted work never
// runs: one error record says so, and the start's `failed` runs.

#include <functional>

namespace shell::web_engine {

struct GtkStart {
    // Runs on GTK's thread once GTK holds its own connection to the display, or has failed to
    // make one: a connection kept open until then (the display's server may reset when its last
    // client leaves) can go.
    std::function<void()> connected;
    // Runs on GTK's thread when GTK cannot start.
    std::function<void()> failed;
};

// Starts GTK's thread with these; only the first start or post starts it. A later start's
// `connected` runs on GTK's thread once the work posted before it has run, or at once with its
// `failed` when GTK could not start.
void start_gtk(GtkStart start);
void post_to_gtk(std::function<void()> work);
bool on_gtk_thread();

// For a process that ends by returning from main: holds GTK's thread in a task that never ends,
// so that it runs nothing while the libraries under GTK free their tables at exit. Returns once
// the thread is held (at once when GTK never started).
void hold_gtk_thread_for_exit();

}  // namespace shell::web_engine

#include "shell/gtk/gtk_thread.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "support/log.h"
#include "support/thread_name.h"

namespace shell::web_engine {
namespace {

constexpr const char* kTarget = "shell::web_engine";

std::atomic<bool> started{false};

class GtkThread {
public:
    explicit GtkThread(GtkStart start) {
        started = true;
        std::thread thread([start = std::move(start)] {
            support::name_this_thread("gtk");
            const bool up = gtk_init_check(nullptr, nullptr);
            if (start.connected) start.connected();
            if (!up) {
                started = false;  // nothing will run on it
                support::log::error(kTarget, "GTK cannot start: the web engine has no display");
                if (start.failed) start.failed();
                return;
            }
            GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
            g_main_loop_run(loop);
        });
        id_ = thread.get_id();
        // Lives as long as the process, like the web views on it.
        thread.detach();
    }
    std::thread::id id() const { return id_; }

private:
    std::thread::id id_;
};

// The thread, started with *start (taken, leaving it empty) when this call is the first.
GtkThread& gtk_thread(GtkStart* start = nullptr) {
    static GtkThread thread(start ? std::exchange(*start, {}) : GtkStart{});
    return thread;
}

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void start_gtk(GtkStart start) {
    gtk_thread(&start);
    if (!start.connected && !start.failed) return;  // this start started the thread
    // A later start (a second application in one process): GTK holds its own connection to the
    // display already, so one kept open for its start can go; or GTK never started.
    if (started) {
        if (start.connected) post_to_gtk(std::move(start.connected));
        return;
    }
    if (start.connected) start.connected();
    if (start.failed) start.failed();
}

void post_to_gtk(std::function<void()> work) {
    gtk_thread();
    // The default main context is the one GTK's thread runs; adding a source is thread-safe.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)), destroy_work);
}

bool on_gtk_thread() { return std::this_thread::get_id() == gtk_thread().id(); }

void hold_gtk_thread_for_exit() {
    if (!started) return;
    auto held = std::make_shared<std::promise<void>>();
    auto is_held = held->get_future();
    post_to_gtk([held] {
        held->set_value();
        for (;;) ::pause();
    });
    // GTK that never started runs nothing, and has nothing to race with.
    is_held.wait_for(std::chrono::seconds(30));
}

}  // namespace shell::web_engine

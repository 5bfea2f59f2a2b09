#pragma once
// The shared inside of the application, behind every AppHandle.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/context.h"
#include "shell/event_targets.h"
#include "shell/events.h"
#include "shell/invoke.h"
#include "shell/page_endpoint.h"
#include "shell/page_line.h"
#include "shell/page_link.h"
#include "shell/page_listeners.h"
#include "shell/page_work.h"
#include "shell/plugin.h"
#include "shell/scheme.h"
#include "shell/state.h"
#include "shell/window.h"

namespace shell {

// Why a page may not have a window of the label.
inline std::string application_label_taken(const std::string& label) {
    return "the label `" + label + "` belongs to a window of the application";
}

inline constexpr std::string_view kPageListenCommand = "plugin:event|listen";
inline constexpr std::string_view kPageEmitCommand = "plugin:event|emit";

// What other threads queue for the main thread: a closure, or the exit request.
struct MainMessage {
    std::function<void()> run;
    std::optional<int> exit_code;
};

class AppCore : public std::enable_shared_from_this<AppCore> {
public:
    StateMap states;
    EventBus events;

    // Fixed when the application is built.
    InvokeHandler invoke_handler;
    std::set<std::string> page_thread_commands;  // invoked on the page's reader thread
    std::map<std::string, SchemeHandler> schemes;
    std::thread::id main_thread;
    std::shared_ptr<const Context> context = std::make_shared<const Context>();
    // Where pages run (nullptr: they stay inert), and the global API scripts every page gets.
    std::shared_ptr<PageHost> page_host;
    std::vector<std::string> page_scripts;
    // The pages' work queued for the main thread; a page's reader waits while too much is.
    PageWork page_work;

    // The event loop's way to the main thread; empty before the loop exists and after it ended.
    void set_poster(std::function<bool(MainMessage)> poster);
    bool post(MainMessage message);

    void add_plugin(Plugin plugin);
    std::vector<Plugin> plugins() const;
    // The plugin command a command key ("plugin:<plugin>|<command>") names; empty when none.
    std::function<void(Invoke)> plugin_command(const std::string& key) const;

    std::shared_ptr<WindowRecord> window(const std::string& label) const;
    // Fails when the label is taken, or is an application window's label and a page asks for it.
    Result<void> add_window(std::shared_ptr<WindowRecord> record, std::shared_ptr<PageEndpoint> page,
                            WindowMaker maker);
    // Whether the application has made a window of this label (it stays the application's).
    bool is_application_label(const std::string& label) const;
    std::shared_ptr<PageEndpoint> page(const std::string& label) const;
    std::vector<std::string> window_labels() const;
    // Closes the window and its webview and drops them from the tables.
    void close_window(const std::string& label);
    std::vector<std::shared_ptr<PageEndpoint>> pages() const;
    // Each page's webview follows its window's visibility and size. Main thread.
    void follow_windows() const;
    // Empties the windows, webviews, listeners and managed state.
    void clear_resources();

    // The events a page listens to through "plugin:event|listen" (kPageListenCommand), each for
    // any target or for one label's: what other pages emit reaches only the pages that listen to
    // it (the host's own events for every listener reach every page). A listener is added only
    // for a page that is there; it goes with its page (page_listeners.h).
    Result<uint64_t> add_page_listener(const std::string& label, std::string event, ListenTarget target = std::nullopt);
    void remove_page_listener(const std::string& label, uint64_t id);
    // The pages listening to the event that can still be reached.
    std::vector<std::shared_ptr<PageEndpoint>> pages_listening(const std::string& event) const;
    // The pages an event emitted to `label` reaches: the page of that label, and every page with a
    // listener of the event that hears the label (event_targets.h).
    std::vector<std::shared_ptr<PageEndpoint>> pages_hearing(const std::string& event, const std::string& label) const;
    // The label of the webview window whose native window has this id; empty when none has.
    std::string label_of_native(const std::function<bool(const WindowRecord&)>& is_it) const;
    // Whether some page listens to the event, or has a listen request for it on its way.
    bool pages_may_hear(std::string_view event) const { return page_listeners_.listened(event); }

    // A line from the page of the webview `label` (called on the page's reader thread); a line
    // that is no page line is logged by its length and dropped.
    void on_page_line(const std::string& label, std::string_view text,
                      std::optional<std::string_view> origin = std::nullopt);

    // Whether a page of this origin is one of the application's own: "<scheme>://localhost" of a
    // registered custom scheme.
    bool is_local_origin(std::string_view origin) const;
    // Whether a page of the origin in the window `label` may call the built-in command `key`: as
    // the access-control list grants it, or, without a list, when the page is local.
    bool may_call_builtin(std::string_view key, std::string_view origin, std::string_view label) const;

private:
    // A "fetch" line: the page requests an address of a custom scheme as its webview would; the
    // answer goes back as a "fetched" line with status, headers and the body in Base64.
    void fetch_for_page(const std::string& label, PageLine line);

    mutable std::mutex mutex_;
    std::function<bool(MainMessage)> poster_;
    std::vector<Plugin> plugins_;
    std::map<std::string, std::shared_ptr<WindowRecord>> windows_;
    std::map<std::string, std::shared_ptr<PageEndpoint>> pages_;
    std::set<std::string> application_labels_;
    // A page emit of an event that some page listens to (or asked to) goes through the main
    // thread, where page listeners are served; the others need not, and do not.
    PageListeners page_listeners_;
    // An emit from a page that may not emit (not of the application's origins) is dropped; the
    // first from each page is logged.
    void refuse_emit(const std::string& label, const PageLine& line);
    std::set<std::string> refused_emitters_;  // labels; under mutex_
};

}  // namespace shell

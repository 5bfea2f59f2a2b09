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
#include "shell/events.h"
#include "shell/invoke.h"
#include "shell/page_endpoint.h"
#include "shell/page_line.h"
#include "shell/page_link.h"
#include "shell/plugin.h"
#include "shell/scheme.h"
#include "shell/state.h"
#include "shell/window.h"

namespace shell {

inline constexpr std::string_view kPageListenCommand = "plugin:event|listen";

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

    // The event loop's way to the main thread; empty before the loop exists and after it ended.
    void set_poster(std::function<bool(MainMessage)> poster);
    bool post(MainMessage message);

    void add_plugin(Plugin plugin);
    std::vector<Plugin> plugins() const;
    // The plugin command a command key ("plugin:<plugin>|<command>") names; empty when none.
    std::function<void(Invoke)> plugin_command(const std::string& key) const;

    std::shared_ptr<WindowRecord> window(const std::string& label) const;
    bool add_window(std::shared_ptr<WindowRecord> record, std::shared_ptr<PageEndpoint> page);
    std::shared_ptr<PageEndpoint> page(const std::string& label) const;
    std::vector<std::string> window_labels() const;
    // Closes the window and its webview and drops them from the tables.
    void close_window(const std::string& label);
    std::vector<std::shared_ptr<PageEndpoint>> pages() const;
    // Each page's webview follows its window's visibility and size. Main thread.
    void follow_windows() const;
    // Empties the windows, webviews, listeners and managed state.
    void clear_resources();

    // The events a page listens to through "plugin:event|listen" (kPageListenCommand): what other
    // pages emit reaches only the pages that listen to it (the host's own events reach every page).
    uint64_t add_page_listener(const std::string& label, std::string event);
    void remove_page_listener(const std::string& label, uint64_t id);
    // The pages listening to the event that can still be reached.
    std::vector<std::shared_ptr<PageEndpoint>> pages_listening(const std::string& event) const;

    // A line from the page of the webview `label` (called on the page's reader thread); a line
    // that is no page line is logged by its length and dropped.
    void on_page_line(const std::string& label, std::string_view text);

    // Whether a page of this origin is one of the application's own: "<scheme>://localhost" of a
    // registered custom scheme.
    bool is_local_origin(std::string_view origin) const;

private:
    // A "fetch" line: the page requests an address of a custom scheme as its webview would; the
    // answer goes back as a "fetched" line with status, headers and the body in Base64.
    void fetch_for_page(const std::string& label, PageLine line);

    mutable std::mutex mutex_;
    std::function<bool(MainMessage)> poster_;
    std::vector<Plugin> plugins_;
    std::map<std::string, std::shared_ptr<WindowRecord>> windows_;
    std::map<std::string, std::shared_ptr<PageEndpoint>> pages_;
    // label -> listener id -> event name
    std::map<std::string, std::map<uint64_t, std::string>> page_listeners_;
    uint64_t next_page_listener_ = 1;
    // The events pages have asked to listen to, noted on a page's reader thread before the listen
    // request is queued: a page emit of such an event goes through the main thread, where page
    // listeners are served; the others need not, and do not.
    bool page_may_listen(std::string_view event) const;
    mutable std::mutex listened_mutex_;
    std::set<std::string, std::less<>> listened_events_;
};

}  // namespace shell

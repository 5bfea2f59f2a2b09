#pragma once
// A handle of the running application, cheap to copy and safe to use from any thread: managed
// state by type, events, webview windows by label, main-thread closures and the exit request.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/error.h"
#include "shell/events.h"
#include "shell/plugin.h"
#include "shell/state.h"
#include "shell/window.h"

namespace shell {

class AppCore;
struct Context;
struct Invoke;
struct SchemeRequest;
struct SchemeResponse;

// Who asks for a window: the application itself, or a page through its command.
enum class WindowMaker { application, page };

class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

    // Managed state: stored once per type; a second value of a stored type is dropped (false).
    template <class T>
    bool manage(T value) {
        return states().manage(std::make_shared<T>(std::move(value)));
    }
    template <class T>
    bool manage_shared(std::shared_ptr<T> value) {
        return states().manage(std::move(value));
    }
    template <class T>
    std::shared_ptr<T> try_state() const {
        return states().try_get<T>();
    }

    // Host-side listeners of page events (and of the host's own emits).
    EventId listen(std::string event, EventHandler handler, Delivery delivery = Delivery::main_thread) const;
    void unlisten(EventId id) const;
    // To the host's listeners and every page.
    void emit(const std::string& event, const nlohmann::json& payload) const;
    // To the listeners that hear `label`: the page listeners for that label and those without a
    // target (the empty label reaches only the latter; event_targets.h). Host listeners hear
    // only `emit`.
    Result<void> emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload) const;

    // Builds a window with its webview and starts loading its address. Main thread. The label of
    // a window the application makes stays the application's for the life of the process: no
    // window that a page asks for takes it, even once the application's window is gone.
    Result<WebviewWindow> create_webview_window(WindowAttributes attributes,
                                                WindowMaker maker = WindowMaker::application) const;
    std::optional<WebviewWindow> get_webview_window(const std::string& label) const;

    // Queues the closure for the main thread; fails when the event loop is gone (or not built).
    Result<void> run_on_main_thread(std::function<void()> work) const;
    bool on_main_thread() const;

    // Asks the event loop to exit with the code.
    Result<void> exit(int code) const;
    // Empties the resource tables: windows, webviews, listeners, managed state.
    void cleanup_before_exit() const;

    // Adds a plugin to the running application and runs its set-up hook at once.
    Result<void> plugin(Plugin plugin) const;

    // Hands an invocation to the command handler.
    void invoke(Invoke invoke) const;
    // Hands a request of a registered custom scheme to its handler, on the main thread.
    void request_scheme(const std::string& scheme, const std::string& label, SchemeRequest request,
                        std::function<void(SchemeResponse)> reply) const;

    // The application context the application was built from; read-only.
    const Context& context() const;

    AppCore& core() const { return *core_; }

private:
    StateMap& states() const;
    std::shared_ptr<AppCore> core_;
};

}  // namespace shell

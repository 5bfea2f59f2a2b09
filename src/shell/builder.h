#pragma once
// Assembling and running the application: the builder collects the custom schemes, plugins,
// command handler and set-up hook; building creates the event loop on the main thread and runs
// the plugins' set-up hooks in order; running drives the loop until an exit is requested.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/app_handle.h"
#include "shell/context.h"
#include "shell/invoke.h"
#include "shell/plugin.h"
#include "shell/scheme.h"

namespace shell {

using SetupHook = std::function<Result<void>(AppHandle&)>;

// What the run callback is told about; the host's callback ignores all of it.
enum class RunEvent { Ready, ExitRequested, Exit, MainEventsCleared, Other };
using RunCallback = std::function<void(const AppHandle&, RunEvent)>;

class App;

class Builder {
public:
    Builder& register_asynchronous_uri_scheme_protocol(std::string scheme, SchemeHandler handler);
    Builder& plugin(Plugin plugin);
    // `page_thread_commands` take their invocations on the thread that reads the page's lines;
    // the others on the main thread.
    Builder& invoke_handler(InvokeHandler handler, std::set<std::string> page_thread_commands = {});
    Builder& setup(SetupHook hook);

    // Main thread only. Creates the event loop, adds the built-in plugins, then runs every
    // plugin's set-up hook in registration order, stopping at the first failure. The context is
    // kept for the life of the application and reached through AppHandle::context().
    Result<App> build(Context context);

private:
    std::vector<std::pair<std::string, SchemeHandler>> schemes_;
    std::vector<Plugin> plugins_;
    InvokeHandler invoke_handler_;
    std::set<std::string> page_thread_commands_;
    SetupHook setup_;
};

class App {
public:
    struct Loop;

    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
    ~App();

    AppHandle handle() const { return handle_; }

    // Runs the event loop on the main thread until an exit is requested; returns its exit code.
    // The set-up hook runs once, when the loop first reports that it is ready; a failure of it
    // is fatal ("Failed to setup app: " and the error).
    int run_return(RunCallback callback);

private:
    friend class Builder;
    App(AppHandle handle, std::unique_ptr<Loop> loop, SetupHook setup);

    AppHandle handle_;
    std::unique_ptr<Loop> loop_;
    SetupHook setup_;
};

}  // namespace shell

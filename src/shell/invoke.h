#pragma once
// Commands invoked from a page: the invocation, the responder that takes its one answer, and
// the command table that dispatches by name.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/app_handle.h"
#include "shell/page_line.h"

namespace shell {

class Responder {
public:
    using Reply = std::function<void(bool ok, nlohmann::json value)>;

    Responder() = default;
    explicit Responder(Reply reply);

    // The first answer goes to the page; later ones are ignored.
    void resolve(nlohmann::json value) const;
    void reject(nlohmann::json error) const;
    bool answered() const;

private:
    struct State {
        std::atomic<bool> done{false};
        Reply reply;
    };
    std::shared_ptr<State> state_;
};

struct Invoke {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    std::string webview_label;  // the invoking webview (its window has the same label)
    std::string origin;
    AppHandle app;
    Responder responder;
    // Of the page's own text: the member names each object-valued argument held more than once.
    RepeatedMembers repeated_members = {};

    std::optional<WebviewWindow> window() const { return app.get_webview_window(webview_label); }
};

using InvokeHandler = std::function<void(Invoke)>;

// Commands by name. Its handler answers a name it does not hold with "Command <name> not found".
class CommandTable {
public:
    using Command = std::function<void(Invoke)>;

    // Registration order is kept; a name registered again replaces its command (and its delivery).
    void add(std::string name, Command command, Delivery delivery = Delivery::main_thread);
    bool contains(const std::string& name) const;
    std::vector<std::string> names() const;
    // The commands that take their invocations on the thread that reads the page's lines.
    std::set<std::string> page_thread_commands() const;

    InvokeHandler handler() const;

    static std::string not_found(const std::string& name) { return "Command " + name + " not found"; }

private:
    std::vector<std::pair<std::string, Command>> commands_;
    std::set<std::string> page_thread_;
};

}  // namespace shell

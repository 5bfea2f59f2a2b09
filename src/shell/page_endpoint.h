#pragma once
// One webview's page as the shell reaches it, wherever the page runs (the web engine, or the
// page channel): lines for the page ("answer", "event") go out through send; the page's own
// lines ("invoke", "emit", "fetch") come back as text through the callback given to start, each
// with the origin of the page that sent it: in the line, or given beside it by an engine that
// knows the sender's origin itself; the shell reads them with parse_page_line.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/window.h"

namespace shell {

class AppCore;

// One key going down or up in the page's window, as the page's web view takes it.
struct PageKey {
    bool pressed = true;
    bool repeat = false;
    std::string character;  // the text the key types under the layout (UTF-8); empty for a named key
    std::string named;      // otherwise the key's name ("Enter", "ArrowUp", "F5", ...)
    bool shift = false, control = false, alt = false, meta = false;  // meta: Command
};

class PageEndpoint {
public:
    // The line's text and, when the engine names it, the origin of the document that sent it
    // (which then counts, whatever the line says).
    using OnLine = std::function<void(std::string_view line, std::optional<std::string_view> origin)>;

    virtual ~PageEndpoint() = default;
    // Starts loading the address; the page's lines go to on_line, on a thread of the page's own.
    virtual void start(const std::string& url, OnLine on_line) = 0;
    // One line for the page; false once the page is gone.
    virtual bool send(const nlohmann::json& line) = 0;
    // One line already written as compact JSON text (without its newline).
    virtual bool send_text(std::string line) = 0;
    // The answer to one of the page's own calls ("answer", "fetched"), as compact JSON text. The
    // page waits for it, one per call: a bound on what the page has not taken yet never refuses
    // it, whatever its size.
    virtual bool send_answer(std::string line) { return send_text(std::move(line)); }
    virtual void close() = 0;
    // True once nothing sent reaches the page any more (it has gone, or was dropped for not
    // reading): work for it can be skipped.
    virtual bool gone() const { return false; }
    // The webview follows its window's visibility and size. Main thread.
    virtual void follow(const ViewGeometry&) {}
    // The webview has the keyboard while its window is key, and takes the window's keys. Main thread.
    virtual void focus(bool) {}
    virtual void key(const PageKey&) {}
};

// Where pages run.
class PageHost {
public:
    virtual ~PageHost() = default;
    // The page of a new webview, not started yet; nullptr when the page stays inert. `web_view`
    // is the WebKit web view the window backend made for it (nullptr when it made none): the
    // page runs in the web process pool of its configuration.
    virtual std::unique_ptr<PageEndpoint> open(const std::shared_ptr<AppCore>& app, const WindowAttributes& window,
                                               objc::Object* web_view) = 0;
};

// Chooses where pages run, from the environment: the web engine when a display is reachable
// (DISPLAY), else the page channel when PELLORY_PAGE_CHANNEL names one, else nowhere (pages stay
// inert, nullptr). One info record says which.
std::shared_ptr<PageHost> choose_page_host();

}  // namespace shell

#include "bridges/webview_listener.h"

#include <memory>
#include <optional>
#include <string_view>

#include "bridges/document_api/json_text.h"
#include "support/log.h"

namespace pellory_host::webview_listener {
namespace {

// The text of a payload that is one JSON string, read in one pass without building a document.
std::optional<std::string> string_payload(std::string_view payload) {
    pellory_host::document_api::json_text::Reader reader(payload);
    reader.skip_whitespace();
    if (reader.at_end() || reader.peek() != '"') return std::nullopt;
    std::string text;
    text.reserve(payload.size());  // never more than its escaped form: one allocation
    if (!reader.read_string(text)) return std::nullopt;
    reader.skip_whitespace();
    if (!reader.at_end()) return std::nullopt;
    return text;
}

void forward_failed(std::string err) {
    support::log::error(kTarget, "Failed to forward webview's message ", {{"err", std::move(err)}});
}

}  // namespace

WebviewListener WebviewListener::create(shell::AppHandle app, std::string event,
                                        support::channel::Sender<std::string> sender) {
    // The handler owns the sending end: unlistening drops it, which closes the queue.
    auto handler = [sender = std::move(sender)](const shell::Event& e) {
        auto text = string_payload(e.payload);
        if (!text) {
            // The page's payload may hold anything; only its length is logged.
            forward_failed("the payload is not a JSON string (" + std::to_string(e.payload.size()) + " bytes)");
            return;
        }
        if (sender.send(std::move(*text)).failed()) {
            forward_failed("SendError { .. }: the receiving end is closed");
        }
    };
    // The handler only hands the text on: it takes it on the thread that reads the page's lines.
    shell::EventId id = app.listen(event, std::move(handler), shell::Delivery::page_thread);
    return WebviewListener(std::move(app), id);
}

WebviewListener::WebviewListener(WebviewListener&& other) noexcept : app_(std::move(other.app_)), id_(other.id_) {
    other.app_.reset();
}

WebviewListener& WebviewListener::operator=(WebviewListener&& other) noexcept {
    if (this != &other) {
        release();
        app_ = std::move(other.app_);
        id_ = other.id_;
        other.app_.reset();
    }
    return *this;
}

WebviewListener::~WebviewListener() { release(); }

void WebviewListener::release() {
    if (app_) app_->unlisten(id_);
    app_.reset();
}

}  // namespace pellory_host::webview_listener

#include "bridges/webview_listener.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "support/log.h"

namespace pellory_host::webview_listener {
namespace {

void forward_failed(std::string err) {
    support::log::error(kTarget, "Failed to forward webview's message ", {{"err", std::move(err)}});
}

}  // namespace

WebviewListener WebviewListener::create(shell::AppHandle app, std::string event,
                                        support::channel::Sender<std::string> sender,
                                        std::optional<std::string> only_from) {
    // The handler owns the sending end: unlistening drops it, which closes the queue.
    auto handler = [sender = std::move(sender), only_from = std::move(only_from),
                    event](const shell::Event& e) {
        if (only_from && e.source != *only_from) {
            support::log::warn(kTarget, "Ignoring a webview's message from a webview that may not send it",
                               {{"event", event}, {"label", e.source}});
            return;
        }
        auto payload = nlohmann::json::parse(e.payload, nullptr, false);
        if (!payload.is_string()) {
            // The page's payload may hold anything; only its length is logged.
            forward_failed("the payload is not a JSON string (" + std::to_string(e.payload.size()) + " bytes)");
            return;
        }
        if (sender.send(std::move(payload.get_ref<std::string&>())).failed()) {
            forward_failed("SendError { .. }: the receiving end is closed");
        }
    };
    shell::EventId id = app.listen(event, std::move(handler));
    return WebviewListener(std::move(app), id);
}

WebviewListener::WebviewListener(WebviewListener&& other) noexcept
    : app_(std::move(other.app_)), id_(other.id_) {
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

#include "shell/app_core.h"

#include <algorithm>

#include "support/base64.h"
#include "support/log.h"

namespace shell {
namespace {

constexpr const char* kTarget = "shell::app";

}  // namespace

void AppCore::set_poster(std::function<bool(MainMessage)> poster) {
    std::lock_guard lock(mutex_);
    poster_ = std::move(poster);
}

bool AppCore::post(MainMessage message) {
    std::function<bool(MainMessage)> poster;
    {
        std::lock_guard lock(mutex_);
        poster = poster_;
    }
    return poster && poster(std::move(message));
}

void AppCore::add_plugin(Plugin plugin) {
    std::lock_guard lock(mutex_);
    plugins_.push_back(std::move(plugin));
}

std::vector<Plugin> AppCore::plugins() const {
    std::lock_guard lock(mutex_);
    return plugins_;
}

std::function<void(Invoke)> AppCore::plugin_command(const std::string& key) const {
    constexpr std::string_view kPrefix = "plugin:";
    if (key.compare(0, kPrefix.size(), kPrefix) != 0) return {};
    size_t bar = key.find('|', kPrefix.size());
    if (bar == std::string::npos) return {};
    std::string_view name(key.data() + kPrefix.size(), bar - kPrefix.size());
    std::string_view command(key.data() + bar + 1, key.size() - bar - 1);
    std::lock_guard lock(mutex_);
    for (const auto& plugin : plugins_) {
        if (plugin.name != name) continue;
        auto it = plugin.commands.find(std::string(command));
        if (it != plugin.commands.end()) return it->second;
    }
    return {};
}

std::shared_ptr<WindowRecord> AppCore::window(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

Result<void> AppCore::add_window(std::shared_ptr<WindowRecord> record, std::shared_ptr<PageEndpoint> page,
                                 WindowMaker maker) {
    std::lock_guard lock(mutex_);
    const std::string label = record->attributes.label;
    if (windows_.count(label)) return fail("a webview with label `" + label + "` already exists");
    if (maker == WindowMaker::page && application_labels_.count(label)) return fail(application_label_taken(label));
    if (maker == WindowMaker::application) application_labels_.insert(label);
    if (page) pages_[label] = std::move(page);
    windows_[label] = std::move(record);
    return {};
}

bool AppCore::is_application_label(const std::string& label) const {
    std::lock_guard lock(mutex_);
    return application_labels_.count(label) != 0;
}

std::shared_ptr<PageEndpoint> AppCore::page(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto it = pages_.find(label);
    return it == pages_.end() ? nullptr : it->second;
}

std::vector<std::string> AppCore::window_labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [label, record] : windows_) out.push_back(label);
    return out;
}

void AppCore::close_window(const std::string& label) {
    std::shared_ptr<WindowRecord> record;
    std::shared_ptr<PageEndpoint> page;
    {
        std::lock_guard lock(mutex_);
        if (auto it = windows_.find(label); it != windows_.end()) {
            record = std::move(it->second);
            windows_.erase(it);
        }
        if (auto it = pages_.find(label); it != pages_.end()) {
            page = std::move(it->second);
            pages_.erase(it);
        }
        page_listeners_.drop_page(label);
        refused_emitters_.erase(label);
    }
    if (record) {
        {
            std::lock_guard lock(record->mutex);
            record->closed = true;
        }
        if (const auto& close = window_backend().close) close(*record);
    }
    if (page) page->close();
}

std::vector<std::shared_ptr<PageEndpoint>> AppCore::pages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<PageEndpoint>> out;
    for (const auto& [label, page] : pages_) out.push_back(page);
    return out;
}

Result<uint64_t> AppCore::add_page_listener(const std::string& label, std::string event, ListenTarget target) {
    std::lock_guard lock(mutex_);
    if (pages_.find(label) == pages_.end()) return fail("webview not found: " + label);
    return page_listeners_.add(label, std::move(event), std::move(target));
}

void AppCore::remove_page_listener(const std::string& label, uint64_t id) { page_listeners_.remove(label, id); }

std::vector<std::shared_ptr<PageEndpoint>> AppCore::pages_listening(const std::string& event) const {
    const auto labels = page_listeners_.labels_listening(event);
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<PageEndpoint>> out;
    for (const auto& label : labels)
        if (auto page = pages_.find(label); page != pages_.end() && !page->second->gone()) out.push_back(page->second);
    return out;
}

std::vector<std::shared_ptr<PageEndpoint>> AppCore::pages_hearing(const std::string& event,
                                                                  const std::string& label) const {
    const auto labels = page_listeners_.labels_hearing(event, label);
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<PageEndpoint>> out;
    for (const auto& [page_label, page] : pages_) {
        if (page->gone()) continue;
        if (page_label == label || std::find(labels.begin(), labels.end(), page_label) != labels.end())
            out.push_back(page);
    }
    return out;
}

std::string AppCore::label_of_native(const std::function<bool(const WindowRecord&)>& is_it) const {
    std::vector<std::shared_ptr<WindowRecord>> records;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [label, record] : windows_) records.push_back(record);
    }
    for (const auto& record : records) {
        std::lock_guard lock(record->mutex);
        if (!record->closed && is_it(*record)) return record->attributes.label;
    }
    return {};
}

void AppCore::follow_windows() const {
    const auto& geometry = window_backend().view_geometry;
    if (!geometry) return;
    std::vector<std::pair<std::shared_ptr<WindowRecord>, std::shared_ptr<PageEndpoint>>> followers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [label, page] : pages_) {
            auto it = windows_.find(label);
            if (it != windows_.end()) followers.emplace_back(it->second, page);
        }
    }
    for (const auto& [record, page] : followers)
        if (auto g = geometry(*record)) page->follow(*g);
}

void AppCore::clear_resources() {
    std::map<std::string, std::shared_ptr<WindowRecord>> windows;
    std::map<std::string, std::shared_ptr<PageEndpoint>> pages;
    {
        std::lock_guard lock(mutex_);
        windows.swap(windows_);
        pages.swap(pages_);
        page_listeners_.clear();
        refused_emitters_.clear();
    }
    for (auto& [label, record] : windows) {
        {
            std::lock_guard lock(record->mutex);
            record->closed = true;
        }
        if (const auto& close = window_backend().close) close(*record);
    }
    for (auto& [label, page] : pages) page->close();
    events.clear();
    states.clear();
}

void AppCore::on_page_line(const std::string& label, std::string_view text, std::optional<std::string_view> origin) {
    auto read = read_page_line(text, label, origin);
    if (!read) return;
    PageLine& line = *read;
    if (line.kind == PageLineKind::invoke) {
        nlohmann::json id = line.id;
        std::weak_ptr<AppCore> weak = weak_from_this();
        // The connection is the webview: its label is the invoking webview, whatever the line says.
        Responder responder([weak, label, id](bool ok, nlohmann::json value) {
            auto self = weak.lock();
            auto link = self ? self->page(label) : nullptr;
            if (!link) return;
            std::string line = answer_line(id, ok, value);
            value = nullptr;  // a large answer is not held twice while the page reads it
            link->send_answer(std::move(line));
        });
        if (!line.command) {
            responder.reject("invalid invoke: the command name is missing");
            return;
        }
        Invoke invoke{std::move(*line.command),        std::move(line.args),          label,
                      std::move(line.origin),          AppHandle(shared_from_this()), responder,
                      std::move(line.repeated_members)};
        // A listen that will be answered is noted until it is done; a refused one leaves nothing.
        std::shared_ptr<PageListeners::Note> listen_note;
        if (invoke.command == kPageListenCommand && may_call_builtin(invoke.command, invoke.origin, label)) {
            if (const auto event = invoke.args.find("event"); event != invoke.args.end() && event->is_string())
                listen_note = page_listeners_.note(event->get_ref<const std::string&>());
        }
        // Invocations reach the command handler on the main thread, as a webview's messages do,
        // but for commands that take them on this thread.
        if (page_thread_commands.count(invoke.command) != 0) {
            AppHandle app = invoke.app;
            app.invoke(std::move(invoke));
            return;
        }
        auto pending = page_work.hold(PageWork::cost_of(text.size()));
        if (!pending) return;  // the application exits
        bool queued = post(MainMessage{[invoke = std::move(invoke), listen_note, pending]() mutable {
                                           if (pending->skipped()) return;  // the application exits
                                           AppHandle app = invoke.app;
                                           app.invoke(std::move(invoke));
                                       },
                                       std::nullopt});
        if (!queued) responder.reject("failed to send message to the webview");
        return;
    }
    if (line.kind == PageLineKind::emit) {
        // Only the application's own pages emit, as only they may invoke "plugin:event|emit".
        if (!may_call_builtin(kPageEmitCommand, line.origin, label)) {
            refuse_emit(label, line);
            return;
        }
        // Everyone who listens hears it: the host's own listeners and the pages that listen to
        // the event, the sender among them. Host listeners that take the event on this thread hear
        // it here, in the order of the lines; the others, and the pages, from the main thread.
        events.dispatch(line.event, line.payload, label, Delivery::page_thread);
        // Nothing to do there unless a page has asked to listen to the event or a host listener waits.
        if (!pages_may_hear(line.event) && !events.has_listeners(line.event, Delivery::main_thread)) return;
        std::weak_ptr<AppCore> weak = weak_from_this();
        auto pending = page_work.hold(PageWork::cost_of(text.size()));
        if (!pending) return;  // the application exits
        post(MainMessage{[weak, name = std::move(line.event), payload = std::string(line.payload), label, pending] {
                             auto self = weak.lock();
                             if (!self || pending->skipped()) return;
                             self->events.dispatch(name, payload, label, Delivery::main_thread);
                             auto listening = self->pages_listening(name);
                             if (listening.empty()) return;
                             // Read back only for pages that listen; the text is our own.
                             auto value = nlohmann::json::parse(payload, nullptr, false);
                             if (value.is_discarded()) return;
                             const auto out = event_line(name, value);
                             for (const auto& page : listening) page->send(out);
                         },
                         std::nullopt});
        return;
    }
    fetch_for_page(label, std::move(line));
}

bool AppCore::is_local_origin(std::string_view origin) const {
    for (const auto& [scheme, handler] : schemes)
        if (origin == scheme + "://localhost") return true;
    return false;
}

bool AppCore::may_call_builtin(std::string_view key, std::string_view origin, std::string_view label) const {
    const bool local = is_local_origin(origin);
    if (const auto& acl = context->access_control) return !check_access(*acl, key, local, label);
    return local;
}

void AppCore::refuse_emit(const std::string& label, const PageLine& line) {
    {
        std::lock_guard lock(mutex_);
        if (pages_.find(label) == pages_.end() || !refused_emitters_.insert(label).second) return;
    }
    // The origin is the page's; a long one is cut.
    constexpr size_t kShown = 200;
    support::log::warn(
        kTarget, "Refusing the events of a page outside the application; its later ones go unrecorded",
        {{"label", label}, {"origin", line.origin.substr(0, kShown)}, {"length", std::to_string(line.origin.size())}});
}

void AppCore::fetch_for_page(const std::string& label, PageLine line) {
    nlohmann::json id = line.id;
    std::weak_ptr<AppCore> weak = weak_from_this();
    auto reply = [weak, label, id](SchemeResponse response) {
        auto self = weak.lock();
        auto link = self ? self->page(label) : nullptr;
        if (!link) return;
        nlohmann::json headers = nlohmann::json::array();
        for (auto& [name, value] : response.headers) headers.push_back({name, value});
        const nlohmann::json line{{"kind", "fetched"},
                                  {"id", id},
                                  {"status", response.status},
                                  {"headers", std::move(headers)},
                                  {"body", support::base64::encode(response.body)}};
        link->send_answer(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    };
    SchemeRequest request;
    request.uri = std::move(line.uri);
    request.method = std::move(line.method);
    std::optional<std::string> body = support::base64::decode(line.body);
    if (!body) {
        reply(SchemeResponse{400, {{"Content-Type", "text/plain"}}, "the request body is not Base64"});
        return;
    }
    request.body = std::move(*body);
    request.headers = std::move(line.headers);
    auto scheme_end = request.uri.find("://");
    std::string scheme = scheme_end == std::string::npos ? std::string() : request.uri.substr(0, scheme_end);
    AppHandle(shared_from_this()).request_scheme(scheme, label, std::move(request), std::move(reply));
}

}  // namespace shell

#include "shell/app_handle.h"

#include "shell/app_core.h"
#include "shell/builtin_commands.h"
#include "shell/page_line.h"

namespace shell {

StateMap& AppHandle::states() const { return core_->states; }

const Context& AppHandle::context() const { return *core_->context; }

EventId AppHandle::listen(std::string event, EventHandler handler, Delivery delivery) const {
    return core_->events.listen(std::move(event), std::move(handler), delivery);
}

void AppHandle::unlisten(EventId id) const { core_->events.unlisten(id); }

void AppHandle::emit(const std::string& event, const nlohmann::json& payload) const {
    core_->events.dispatch(event, payload.dump());
    auto line = event_line(event, payload);
    for (const auto& page : core_->pages()) page->send(line);
}

Result<void> AppHandle::emit_to(const std::string& label, const std::string& event,
                                const nlohmann::json& payload) const {
    auto pages = core_->pages_hearing(event, label);
    if (pages.empty()) return {};
    auto line = event_line(event, payload, label);
    for (const auto& page : pages) page->send(line);
    return {};
}

Result<WebviewWindow> AppHandle::create_webview_window(WindowAttributes attributes, WindowMaker maker) const {
    if (maker == WindowMaker::page && core_->is_application_label(attributes.label))
        return fail(application_label_taken(attributes.label));
    if (core_->window(attributes.label)) return fail("a webview with label `" + attributes.label + "` already exists");
    auto record = std::make_shared<WindowRecord>(std::move(attributes));
    if (const auto& create = window_backend().create) {
        if (auto r = create(*record); !r) return support::unexpected(r.error());
    }
    const std::string label = record->attributes.label;
    const std::string url = record->attributes.url;

    std::shared_ptr<PageEndpoint> page;
    if (core_->page_host) page = core_->page_host->open(core_, record->attributes, record->web_view.get());
    if (auto added = core_->add_window(record, page, maker); !added) {
        if (page) page->close();
        return support::unexpected(added.error());
    }
    if (page) {
        std::weak_ptr<AppCore> weak = core_;
        page->start(url, [weak, label](std::string_view line, std::optional<std::string_view> origin) {
            if (auto core = weak.lock()) core->on_page_line(label, line, origin);
        });
    }
    return WebviewWindow(record, core_);
}

std::optional<WebviewWindow> AppHandle::get_webview_window(const std::string& label) const {
    auto record = core_->window(label);
    if (!record) return std::nullopt;
    return WebviewWindow(record, core_);
}

Result<void> AppHandle::run_on_main_thread(std::function<void()> work) const {
    if (!core_->post(MainMessage{std::move(work), std::nullopt})) return fail("failed to send message to the webview");
    return {};
}

bool AppHandle::on_main_thread() const { return std::this_thread::get_id() == core_->main_thread; }

Result<void> AppHandle::exit(int code) const {
    // The pages' queued work is skipped, and their readers wait no more: the exit request does not
    // wait behind a page's flood of calls.
    core_->page_work.stop();
    if (!core_->post(MainMessage{nullptr, code})) return fail("failed to send message to the webview");
    return {};
}

void AppHandle::cleanup_before_exit() const { core_->clear_resources(); }

Result<void> AppHandle::plugin(Plugin plugin) const {
    AppHandle self = *this;
    if (plugin.setup) {
        if (auto r = plugin.setup(self); !r) return r;
    }
    core_->add_plugin(std::move(plugin));
    return {};
}

void AppHandle::invoke(Invoke invoke) const {
    if (const auto& acl = core_->context->access_control) {
        bool local = core_->is_local_origin(invoke.origin);
        if (auto refusal = check_access(*acl, invoke.command, local, invoke.webview_label)) {
            invoke.responder.reject(std::move(*refusal));
            return;
        }
    }
    bool builtin = std::string_view(invoke.command).starts_with(kBuiltinPrefix);
    // "plugin:" + plugin + "|" + command: a command of one of the shell's plugins. Under an
    // access-control list the built-in table answers it, with its scope checks.
    bool table_answers = builtin && core_->context->access_control && is_builtin_command(invoke.command);
    if (auto command = core_->plugin_command(invoke.command); command && !table_answers) {
        command(std::move(invoke));
        return;
    }
    if (builtin) {
        // Without an access-control list no built-in command is granted.
        if (!core_->context->access_control) {
            invoke.responder.reject(not_allowed(invoke.command));
            return;
        }
        run_builtin_command(std::move(invoke));
        return;
    }
    if (!core_->invoke_handler) {
        invoke.responder.reject(CommandTable::not_found(invoke.command));
        return;
    }
    core_->invoke_handler(std::move(invoke));
}

void AppHandle::request_scheme(const std::string& scheme, const std::string& label, SchemeRequest request,
                               std::function<void(SchemeResponse)> reply) const {
    AppHandle self = *this;
    auto work = [self, scheme, label, request = std::move(request), reply]() mutable {
        auto it = self.core().schemes.find(scheme);
        if (it == self.core().schemes.end()) {
            reply(SchemeResponse{404, {}, {}});
            return;
        }
        it->second(SchemeContext{label, self}, std::move(request), SchemeResponder(reply));
    };
    if (!run_on_main_thread(std::move(work))) reply(SchemeResponse{503, {}, {}});
}

}  // namespace shell

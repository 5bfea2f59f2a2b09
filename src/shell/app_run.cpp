// Building the application on the windowing layer's event loop, and running it.
#include <thread>
#include <type_traits>
#include <variant>

#include "platform/macos/desktop/desktop_channel.h"
#include "shell/app_core.h"
#include "shell/builder.h"
#include "shell/window_events.h"
#include "support/fatal.h"
#include "windowing/event_loop.h"

namespace shell {
namespace {

using kesh::event_loop::ControlFlow;
using kesh::event_loop::EventLoop;
using kesh::event_loop::EventLoopProxy;
using kesh::event_loop::EventLoopWindowTarget;
namespace ev = kesh::event;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The desktop channel's window kinds also find a window by its webview's label: the label
// becomes the window's number, and the desktop's own handler answers.
void register_window_by_label(const std::shared_ptr<AppCore>& core, const std::string& kind) {
    namespace dc = macos::desktop_channel;
    auto previous = std::make_shared<dc::Registration>();
    std::weak_ptr<AppCore> weak = core;
    *previous = dc::register_handler(
        kind, dc::Delivery::main_queue, [kind, previous, weak](const dc::Json& message, dc::Reply reply) {
            dc::Json forwarded = message;
            if (auto label = message.find("label"); label != message.end()) {
                if (!label->is_string()) return reply(dc::Answer::failure(kind + ": \"label\" must be a text"));
                auto core = weak.lock();
                auto record = core ? core->window(label->get<std::string>()) : nullptr;
                const auto& number_of = window_backend().window_number;
                auto number = record && number_of ? number_of(*record) : std::nullopt;
                if (!number) return reply(dc::Answer::failure(kind + ": no window with that label"));
                forwarded["number"] = *number;
            }
            if (!previous->handler) return reply(dc::Answer::failure(kind + ": nobody handles it"));
            previous->handler(forwarded, std::move(reply));
        });
}

}  // namespace

struct App::Loop {
    explicit Loop(EventLoop<MainMessage> l)
        : loop(std::move(l)), proxy(std::make_shared<EventLoopProxy<MainMessage>>(loop.create_proxy())) {}
    EventLoop<MainMessage> loop;
    std::shared_ptr<EventLoopProxy<MainMessage>> proxy;
};

App::App(AppHandle handle, std::unique_ptr<Loop> loop, SetupHook setup)
    : handle_(std::move(handle)), loop_(std::move(loop)), setup_(std::move(setup)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

Result<App> Builder::build(Context context) {
    auto core = std::make_shared<AppCore>();
    core->main_thread = std::this_thread::get_id();
    core->invoke_handler = std::move(invoke_handler_);
    core->page_thread_commands = std::move(page_thread_commands_);
    core->context = std::make_shared<const Context>(std::move(context));
    if (core->context->assets) core->context->assets->setup();
    core->page_scripts = core->context->page_scripts;
    core->page_host = choose_page_host();
    for (auto& [name, handler] : schemes_) core->schemes[name] = std::move(handler);

    auto loop = std::make_unique<App::Loop>(EventLoop<MainMessage>::create());
    core->set_poster(
        [proxy = loop->proxy](MainMessage message) { return proxy->send_event(std::move(message)).has_value(); });

    for (const char* kind : {"read_window", "arrange_window", "request_close"}) register_window_by_label(core, kind);

    AppHandle handle(core);
    for (auto& plugin : plugins_) {
        std::string name = plugin.name;
        if (auto r = handle.plugin(std::move(plugin)); !r)
            return fail("plugin " + name + " failed to initialize: " + r.error().message);
    }
    return App(handle, std::move(loop), std::move(setup_));
}

int App::run_return(RunCallback callback) {
    AppHandle handle = handle_;
    handle.core().main_thread = std::this_thread::get_id();
    bool ready = false;
    WindowEventForwarder window_events(handle);
    auto notify = [&](RunEvent e) {
        if (callback) callback(handle, e);
    };
    int32_t code = loop_->loop.run_return(
        [&](ev::Event<MainMessage> event, const EventLoopWindowTarget<MainMessage>&, ControlFlow& flow) {
            if (flow.is_poll()) flow = ControlFlow::Wait();
            std::visit(Overloaded{
                           [&](ev::NewEvents& e) {
                               if (ready || !std::holds_alternative<ev::start_cause::Init>(e.cause)) return;
                               ready = true;
                               notify(RunEvent::Ready);
                               if (setup_) {
                                   auto hook = std::move(setup_);
                                   if (auto r = hook(handle); !r)
                                       support::fatal("Failed to setup app: " + r.error().message);
                               }
                           },
                           [&](ev::UserEvent<MainMessage>& e) {
                               if (e.value.exit_code) {
                                   notify(RunEvent::ExitRequested);
                                   flow = ControlFlow::Exit(*e.value.exit_code);
                               } else if (e.value.run) {
                                   e.value.run();
                               }
                           },
                           [&](ev::WindowEvent& e) {
                               window_events.forward(e);
                               notify(RunEvent::Other);
                           },
                           [&](ev::MainEventsCleared&) {
                               handle.core().follow_windows();
                               notify(RunEvent::MainEventsCleared);
                           },
                           [&](ev::LoopDestroyed&) {
                               handle.core().set_poster(nullptr);
                               handle.core().page_work.stop();
                               notify(RunEvent::Exit);
                               handle.core().clear_resources();
                           },
                           [&](auto&) { notify(RunEvent::Other); },
                       },
                       event.as_variant());
        });
    return code;
}

}  // namespace shell

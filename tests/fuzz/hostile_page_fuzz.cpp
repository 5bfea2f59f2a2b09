// Any line of a page outside the application, with the application's access-control list:
// nothing it sends runs a command or reaches a listener of the host or of another page, every
// call it makes is answered with an error, and a listen it asks for leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_control_list.h"
#include "shell/app_core.h"
#include "testing/shell_fakes.h"

namespace {

using nlohmann::json;

using testing_support::KeptPage;

// The application's events, and one a page of the application listens to.
const char* const kHeard[] = {"line-for-stdout", "message-for-tcp-socket", "heard"};

struct Application {
    std::shared_ptr<shell::AppCore> core = std::make_shared<shell::AppCore>();
    std::shared_ptr<KeptPage> hostile = std::make_shared<KeptPage>();
    std::shared_ptr<KeptPage> own = std::make_shared<KeptPage>();
    testing_support::QueuedMainThread main_thread;
    bool reached = false;  // a command ran, or a listener of the host heard something

    Application() {
        shell::Context context;
        context.access_control = context::access_control_list();
        core->context = std::make_shared<const shell::Context>(std::move(context));
        core->schemes["vellorane"] = [](shell::SchemeContext, shell::SchemeRequest, shell::SchemeResponder) {};
        core->invoke_handler = [this](shell::Invoke invoke) {
            reached = true;
            invoke.responder.resolve(nullptr);
        };
        core->set_poster(main_thread.poster());
        for (auto [label, page] : {std::pair{"w-hostile", hostile}, std::pair{"main", own}}) {
            shell::WindowAttributes window;
            window.label = label;
            (void)core->add_window(std::make_shared<shell::WindowRecord>(window), page,
                                   shell::WindowMaker::application);
        }
        shell::AppHandle app(core);
        for (const char* event : kHeard) {
            for (auto delivery : {shell::Delivery::page_thread, shell::Delivery::main_thread})
                app.listen(
                    event, [this](const shell::Event&) { reached = true; }, delivery);
            (void)core->add_page_listener("main", event);
        }
    }

    void run_main_thread() { main_thread.run(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Application app;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto line = shell::parse_page_line(text);
    // The application's own lines, and fetches (the engine's requests of the scheme), are not this one's.
    if (!line || app.core->is_local_origin(line->origin) || line->kind == shell::PageLineKind::fetch) return 0;
    std::string listened;
    if (line->kind == shell::PageLineKind::invoke && line->command == "plugin:event|listen") {
        if (auto event = line->args.find("event"); event != line->args.end() && event->is_string())
            listened = event->get<std::string>();
    }
    app.hostile->clear();
    app.own->clear();
    app.core->on_page_line("w-hostile", text);
    if (!listened.empty() && app.core->pages_may_hear(listened) && listened != "line-for-stdout" &&
        listened != "message-for-tcp-socket" && listened != "heard")
        __builtin_trap();
    app.run_main_thread();
    if (app.reached || !app.own->lines().empty()) __builtin_trap();
    if (line->kind == shell::PageLineKind::invoke) {
        // Answered once, with an error.
        const auto answers = app.hostile->lines();
        if (answers.size() != 1 || answers[0].value("status", "") != "error") __builtin_trap();
    } else if (!app.hostile->lines().empty()) {
        __builtin_trap();
    }
    if (!listened.empty() && app.core->pages_may_hear(listened) && listened != "line-for-stdout" &&
        listened != "message-for-tcp-socket" && listened != "heard")
        __builtin_trap();
    return 0;
}

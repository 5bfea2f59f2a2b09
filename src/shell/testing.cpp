#include "shell/testing.h"

#include <chrono>
#include <future>

#include "shell/gtk/gtk_thread.h"
#include "shell/gtk/web_context.h"

namespace shell::testing {
namespace {

template <class T, class Read>
T read_on_gtk(Read read) {
    auto answer = std::make_shared<std::promise<T>>();
    auto future = answer->get_future();
    web_engine::post_to_gtk([answer, read] { answer->set_value(read()); });
    // A hang guard only: a loaded machine can keep GTK's thread busy starting web processes for long.
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return T{};
    return future.get();
}

bool deliver(const AppHandle& app, const global_shortcut::HotKey& hotkey, global_shortcut::ShortcutState state) {
    auto plugin = app.try_state<global_shortcut::GlobalShortcut>();
    return plugin && plugin->deliver(app, hotkey, state);
}

}  // namespace

bool press_shortcut(const AppHandle& app, const global_shortcut::HotKey& hotkey) {
    return deliver(app, hotkey, global_shortcut::ShortcutState::Pressed);
}

bool release_shortcut(const AppHandle& app, const global_shortcut::HotKey& hotkey) {
    return deliver(app, hotkey, global_shortcut::ShortcutState::Released);
}

void hold_hot_key_elsewhere(const global_shortcut::HotKey& hotkey, bool held) {
    global_shortcut::detail::set_held_elsewhere(hotkey, held);
}

std::map<std::string, const void*> engine_page_contexts() {
    return read_on_gtk<std::map<std::string, const void*>>([] {
        std::map<std::string, const void*> out;
        for (const auto& [label, context] : web_engine::owned_view_contexts()) out[label] = context;
        return out;
    });
}

const void* engine_context_of(macos::WKProcessPool* pool) {
    objc::Strong<macos::WKProcessPool> keep = objc::Strong<macos::WKProcessPool>::retain(pool);
    return read_on_gtk<const void*>([keep] { return static_cast<const void*>(web_engine::context_for(keep.get())); });
}

}  // namespace shell::testing

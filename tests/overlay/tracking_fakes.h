#pragma once
// Windows for the tracking code that answer from fields and record what they were told.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "overlay/mouse_tracking/tracking_state.h"

namespace tracking_test {

using namespace pellory_host::mouse_tracking;
using pellory_host::pointer_events::PointerEventDidEmit;

struct FakeWindow final : TrackedWindow {
    bool visible = true;
    shell::PhysicalPosition position{0, 0};
    shell::PhysicalSize size{800, 600};
    double scale = 1;
    bool queries_fail = false;

    std::vector<PointerEventDidEmit> events;
    std::vector<bool> ignore_switches;  // the values sent to set_ignore_cursor_events
    // When set, every window's events also go here, in the order they were emitted.
    std::vector<std::string>* journal = nullptr;

    template <class T>
    shell::Result<T> answer(T value) {
        if (queries_fail) return shell::fail("window query failed");
        return value;
    }
    shell::Result<bool> is_visible() override { return answer(visible); }
    shell::Result<shell::PhysicalPosition> inner_position() override { return answer(position); }
    shell::Result<shell::PhysicalSize> inner_size() override { return answer(size); }
    shell::Result<double> scale_factor() override { return answer(scale); }
    void emit_pointer_event(const PointerEventDidEmit& e) override {
        events.push_back(e);
        if (journal) journal->push_back(text_of(e));
    }
    void set_ignore_cursor_events(bool ignore) override { ignore_switches.push_back(ignore); }

    // "kind@x,y:id".
    static std::string text_of(const PointerEventDidEmit& e) {
        return std::string(pellory_host::pointer_events::to_string(e.kind)) + "@" + std::to_string(e.position.x) + "," +
               std::to_string(e.position.y) + ":" + e.window_label;
    }
    std::vector<std::string> event_texts() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(text_of(e));
        return out;
    }
    void clear() {
        events.clear();
        ignore_switches.clear();
    }
};

// Hands out the windows by label; a label without a window is a closed window.
struct FakeDirectory final : WindowDirectory {
    std::map<std::string, FakeWindow*> windows;

    struct Proxy final : TrackedWindow {
        explicit Proxy(FakeWindow& w) : w(w) {}
        FakeWindow& w;
        shell::Result<bool> is_visible() override { return w.is_visible(); }
        shell::Result<shell::PhysicalPosition> inner_position() override { return w.inner_position(); }
        shell::Result<shell::PhysicalSize> inner_size() override { return w.inner_size(); }
        shell::Result<double> scale_factor() override { return w.scale_factor(); }
        void emit_pointer_event(const PointerEventDidEmit& e) override { w.emit_pointer_event(e); }
        void set_ignore_cursor_events(bool ignore) override { w.set_ignore_cursor_events(ignore); }
    };

    std::unique_ptr<TrackedWindow> find(const std::string& label) override {
        auto it = windows.find(label);
        if (it == windows.end()) return nullptr;
        return std::make_unique<Proxy>(*it->second);
    }
};

}  // namespace tracking_test

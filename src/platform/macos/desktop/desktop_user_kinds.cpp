// The desktop channel's kinds for what the user does to the displays and to a window's title
// bar, and for what the user sees of the cursor.

#include <optional>
#include <string>

#include "platform/macos/appkit/cursor.h"
#include "platform/macos/appkit/window.h"
#include "platform/macos/core_graphics/display.h"
#include "platform/macos/desktop/cursor_control.h"
#include "platform/macos/desktop/desktop_kinds.h"
#include "platform/macos/desktop/display_control.h"

namespace macos::desktop_channel::detail {
namespace {

std::optional<double> number(const Json& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

Json display_list() {
    Json out = Json::array();
    std::uint32_t count = 0;
    if (CGGetActiveDisplayList(0, nullptr, &count) != kCGErrorSuccess) return out;
    std::vector<CGDirectDisplayID> ids(count);
    if (count && CGGetActiveDisplayList(count, ids.data(), &count) != kCGErrorSuccess) return out;
    ids.resize(count);
    for (CGDirectDisplayID id : ids) {
        const CGRect b = CGDisplayBounds(id);
        double scale = 1;
        for (const auto& screen : NSScreen::screens())
            if (screen->deviceDescription().screen_number == id) scale = screen->backingScaleFactor();
        out.push_back(Json{{"display", id},
                           {"x", b.origin.x},
                           {"y", b.origin.y},
                           {"width", b.size.width},
                           {"height", b.size.height},
                           {"scale", scale}});
    }
    return out;
}

// The user changes the displays: "add" (or replace) one, "remove" it, "move" it in the
// arrangement, or change its "scale". The application hears that its screen parameters changed.
void display(const Json& m, const Reply& reply) {
    auto action = m.find("action");
    if (action == m.end() || !action->is_string())
        return reply(Answer::failure("display: \"action\" must be add, remove, move or scale"));
    auto id = m.find("display");
    if (id == m.end() || !id->is_number_unsigned() || id->get<std::uint64_t>() == 0 ||
        id->get<std::uint64_t>() > 0xFFFFFFFFu)
        return reply(Answer::failure("display: \"display\" must be a display id from 1"));
    const auto display_id = static_cast<CGDirectDisplayID>(id->get<std::uint64_t>());
    const std::string& name = action->get_ref<const std::string&>();
    auto x = number(m, "x"), y = number(m, "y"), scale = number(m, "scale");
    if (name == "add") {
        auto width = number(m, "width"), height = number(m, "height");
        if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
            return reply(Answer::failure("display: add needs numbers x, y and a positive width and height"));
        if (scale && *scale <= 0) return reply(Answer::failure("display: \"scale\" must be positive"));
        internal::DisplaySpec spec;
        spec.id = display_id;
        spec.bounds = CGRectMake(*x, *y, *width, *height);
        spec.scale = scale.value_or(1);
        if (auto model = m.find("model"); model != m.end()) {
            if (!model->is_number_unsigned() || model->get<std::uint64_t>() > 0xFFFFFFFFu)
                return reply(Answer::failure("display: \"model\" must be a model number"));
            spec.model = static_cast<std::uint32_t>(model->get<std::uint64_t>());
        }
        internal::add_display(spec);
    } else if (name == "remove") {
        internal::remove_display(display_id);
    } else if (name == "move") {
        if (!x || !y) return reply(Answer::failure("display: move needs numbers x and y"));
        if (!internal::move_display(display_id, CGPoint{*x, *y}))
            return reply(Answer::failure("display: no active display with that id"));
    } else if (name == "scale") {
        if (!scale || *scale <= 0) return reply(Answer::failure("display: scale needs a positive \"scale\""));
        if (!internal::set_display_scale(display_id, *scale))
            return reply(Answer::failure("display: no active display with that id"));
    } else {
        return reply(Answer::failure("display: unknown action \"" + name + "\""));
    }
    reply(Answer::success(Json{{"displays", display_list()}}));
}

// The user asks the window to close, with its close button or the Close item of the window
// menu: the window asks its delegate whether it should.
void request_close(const Json& m, const Reply& reply) {
    auto number = m.find("number");
    if (number == m.end() || !number->is_number_integer())
        return reply(Answer::failure("request_close: \"number\" must be an integer"));
    auto window = NSWindow::window_with_number(number->get<std::int64_t>());
    if (!window) return reply(Answer::failure("request_close: no window with that number"));
    window->performClose(nullptr);
    reply(Answer::success(Json{{"closed", !NSWindow::window_with_number(number->get<std::int64_t>())}}));
}

// What the user sees of the cursor: whether it is hidden, and which of the system's cursors the
// window under the pointer shows there (null when none of its cursor rectangles holds it).
void read_cursor(const Json&, const Reply& reply) {
    const NSPoint at = NSEvent::mouseLocation();
    Json cursor = nullptr;
    if (auto window = NSWindow::window_at_point(at); window && window->contentView()) {
        NSView* view = window->contentView();
        const NSPoint local =
            view->convertPoint(NSPoint{at.x - window->frame().origin.x, at.y - window->frame().origin.y}, nullptr);
        for (const auto& r : view->cursor_rects()) {
            if (!CGRectContainsPoint(r.rect, local)) continue;
            auto* c = objc::cast<NSCursor>(r.cursor.get());
            cursor = c && !c->system_name().empty() ? Json(c->system_name()) : Json("image");
        }
    }
    reply(Answer::success(Json{{"hidden", internal::cursor_hide_count() > 0}, {"cursor", cursor}}));
}

}  // namespace

std::vector<std::pair<std::string, Registration>> user_kinds() {
    return {
        {"display", {Delivery::main_queue, &display}},
        {"request_close", {Delivery::main_queue, &request_close}},
        {"read_cursor", {Delivery::main_queue, &read_cursor}},
    };
}

}  // namespace macos::desktop_channel::detail

// The window and webview groups: creating webview windows of the application's own origin,
// showing, hiding, placing and sizing windows, reading their state, and a page closing its own
// window.
#include <cmath>
#include <mutex>
#include <type_traits>

#include "shell/app_core.h"
#include "shell/builtin_commands.h"
#include "shell/monitors.h"

namespace shell {
namespace {

using nlohmann::json;

// The window a command acts on: its "label" argument, else the caller's own.
std::string target(const Invoke& invoke) {
    if (invoke.args.contains("label") && invoke.args["label"].is_string())
        return invoke.args["label"].get<std::string>();
    return invoke.webview_label;
}

std::shared_ptr<WindowRecord> record_of(const Invoke& invoke) {
    auto record = invoke.app.core().window(target(invoke));
    if (!record) return nullptr;
    std::lock_guard lock(record->mutex);
    return record->closed ? nullptr : record;
}

// The one shape of a size or position a page sends: {"Physical": {a, b}} in physical pixels or
// {"Logical": {a, b}} in points; the pair in logical points, converted at the window's scale.
// Anything else is refused with the shape it must have.
Result<std::pair<double, double>> unit_pair(const Invoke& invoke, const char* a, const char* b, double scale,
                                            bool non_negative) {
    const std::string shape = std::string("{\"Physical\": {\"") + a + "\": n, \"" + b + "\": n}} or {\"Logical\": {\"" +
                              a + "\": n, \"" + b + "\": n}}";
    auto refuse = [&] {
        return fail("invalid args `value` for command `" + invoke.command.substr(invoke.command.find('|') + 1) +
                    "`: expected " + shape + (non_negative ? " with numbers of at least 0" : ""));
    };
    const json& value = invoke.args.contains("value") ? invoke.args["value"] : json();
    if (!value.is_object() || value.size() != 1) return refuse();
    const bool physical = value.contains("Physical");
    if (!physical && !value.contains("Logical")) return refuse();
    const json& inner = value.begin().value();
    if (!inner.is_object() || inner.size() != 2 || !inner.contains(a) || !inner.contains(b) || !inner[a].is_number() ||
        !inner[b].is_number())
        return refuse();
    const double first = inner[a].get<double>(), second = inner[b].get<double>();
    if (!std::isfinite(first) || !std::isfinite(second) || (non_negative && (first < 0 || second < 0))) return refuse();
    const double factor = physical ? 1 / (scale > 0 ? scale : 1) : 1;
    return std::pair{first * factor, second * factor};
}

// What the native window reports of its place; the defaults (scale 1, all zero) without an answer.
WindowGeometry geometry_of(WindowRecord& record) {
    if (const auto& geometry = window_backend().geometry)
        if (auto g = geometry(record)) return *g;
    return {};
}

using Body = std::function<void(const Invoke&, WindowRecord&)>;

// A command on an existing window; "window not found" otherwise.
CommandTable::Command on_window(Body body) {
    return [body](Invoke invoke) {
        auto record = record_of(invoke);
        if (!record) return invoke.responder.reject("window not found");
        body(invoke, *record);
    };
}

// A boolean setter: updates the record and hands the value to the backend when it has the step.
CommandTable::Command flag_setter(const char* name, bool WindowAttributes::*field,
                                  std::function<void(WindowRecord&, bool)> WindowBackend::*step) {
    return on_window([name, field, step](const Invoke& invoke, WindowRecord& record) {
        const json& value = invoke.args.contains("value") ? invoke.args["value"] : json();
        if (!value.is_boolean())
            return invoke.responder.reject(std::string("invalid args `value` for command `") + name + "`");
        {
            std::lock_guard lock(record.mutex);
            record.attributes.*field = value.get<bool>();
        }
        if (step && window_backend().*step) (window_backend().*step)(record, value.get<bool>());
        invoke.responder.resolve(nullptr);
    });
}

CommandTable::Command flag_getter(bool WindowAttributes::*field) {
    return on_window([field](const Invoke& invoke, WindowRecord& record) {
        std::lock_guard lock(record.mutex);
        invoke.responder.resolve(record.attributes.*field);
    });
}

json geometry_json(WindowRecord& record, const char* kind) {
    const WindowGeometry g = geometry_of(record);
    std::string_view k = kind;
    if (k == "inner_position") return {{"x", g.inner_x}, {"y", g.inner_y}};
    if (k == "outer_position") return {{"x", g.outer_x}, {"y", g.outer_y}};
    if (k == "inner_size") return {{"width", g.inner_width}, {"height", g.inner_height}};
    if (k == "outer_size") return {{"width", g.outer_width}, {"height", g.outer_height}};
    return g.scale_factor;
}

// The address of the application's page that a window's `url` names: an address of a registered
// custom scheme's origin, or a path relative to it; nothing for any other address (only the
// application's own pages may be loaded).
std::optional<std::string> application_page_address(const AppCore& core, const std::string& url) {
    if (url.find("://") == std::string::npos && !url.starts_with("//") && url.find(':') == std::string::npos) {
        if (core.schemes.empty()) return std::nullopt;
        std::string origin = core.schemes.begin()->first + "://localhost";
        return origin + (url.starts_with('/') ? "" : "/") + url;
    }
    for (const auto& [scheme, handler] : core.schemes) {
        std::string origin = scheme + "://localhost";
        if (url == origin) return url;
        if (url.starts_with(origin) && std::string_view("/?#").find(url[origin.size()]) != std::string_view::npos)
            return url;
    }
    return std::nullopt;
}

// One member of a window's creation options: absent or null keeps the default; a value of
// another type is an error that names the member.
template <class T>
std::optional<std::string> read_option(const json& options, const char* key, T& out) {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) {
            out = it->get<bool>();
            return std::nullopt;
        }
        return std::string("`") + key + "` must be a boolean";
    } else if constexpr (std::is_same_v<T, double>) {
        if (it->is_number() && std::isfinite(it->get<double>())) {
            out = it->get<double>();
            return std::nullopt;
        }
        return std::string("`") + key + "` must be a finite number";
    } else {
        if (it->is_string()) {
            out = it->get<std::string>();
            return std::nullopt;
        }
        return std::string("`") + key + "` must be a text";
    }
}

// The attributes of a window to create, from the page's options (keys in camel case; sizes
// and positions in logical points).
Result<WindowAttributes> window_attributes(const json& options, std::string& url) {
    if (!options.is_object() || !options.contains("label") || !options["label"].is_string())
        return fail("invalid args `options` for command `create_webview_window`");
    WindowAttributes a;
    a.label = options["label"].get<std::string>();
    double x_value = 0, y_value = 0;
    std::optional<std::string> error;
    auto read = [&](const char* key, auto& field) {
        if (!error) error = read_option(options, key, field);
    };
    read("url", url);
    read("title", a.title);
    read("width", a.inner_width);
    read("height", a.inner_height);
    read("x", x_value);
    read("y", y_value);
    read("resizable", a.resizable);
    read("visible", a.visible);
    read("transparent", a.transparent);
    read("decorations", a.decorations);
    read("alwaysOnTop", a.always_on_top);
    read("shadow", a.shadow);
    read("devtools", a.devtools);
    read("skipTaskbar", a.skip_taskbar);
    read("visibleOnAllWorkspaces", a.visible_on_all_workspaces);
    read("acceptFirstMouse", a.accept_first_mouse);
    if (!error && (a.inner_width < 0 || a.inner_height < 0)) error = "`width` and `height` must be at least 0";
    if (error) return fail("invalid args `options` for command `create_webview_window`: " + *error);
    if (options.contains("x") && options.contains("y") && options["x"].is_number() && options["y"].is_number())
        a.position = std::pair{x_value, y_value};
    return a;
}

void create_webview_window(Invoke invoke) {
    const json& options = invoke.args.contains("options") ? invoke.args["options"] : json();
    std::string url = "index.html";
    auto a = window_attributes(options, url);
    if (!a) return invoke.responder.reject(a.error().message);
    auto address = application_page_address(invoke.app.core(), url);
    if (!address) return invoke.responder.reject("Refusing to load an address outside the application: " + url);
    a->url = *address;
    // A page's window has developer tools only where the asking page's own window has them: the
    // application's windows carry the host's choice, and a page cannot give more than it has.
    if (auto caller = invoke.app.core().window(invoke.webview_label)) {
        std::lock_guard lock(caller->mutex);
        a->devtools = a->devtools && caller->attributes.devtools;
    } else {
        a->devtools = false;
    }
    auto made = invoke.app.create_webview_window(std::move(*a), WindowMaker::page);
    if (!made) return invoke.responder.reject(made.error().message);
    invoke.responder.resolve(nullptr);
}

}  // namespace

void add_window_commands(CommandTable& table) {
    table.add("plugin:webview|create_webview_window", create_webview_window);
    table.add("plugin:window|get_all_windows", [](Invoke invoke) {
        json labels = json::array();
        for (const auto& page : invoke.app.core().window_labels()) labels.push_back(page);
        invoke.responder.resolve(std::move(labels));
    });
    table.add("plugin:webview|get_all_webviews", [](Invoke invoke) {
        json views = json::array();
        for (const auto& label : invoke.app.core().window_labels())
            views.push_back({{"label", label}, {"windowLabel", label}});
        invoke.responder.resolve(std::move(views));
    });
    for (const char* kind : {"inner_position", "outer_position", "inner_size", "outer_size", "scale_factor"}) {
        table.add(std::string("plugin:window|") + kind, on_window([kind](const Invoke& invoke, WindowRecord& record) {
                      invoke.responder.resolve(geometry_json(record, kind));
                  }));
    }
    // The display that holds the middle of the window; null when none does.
    table.add(
        "plugin:window|current_monitor", on_window([](const Invoke& invoke, WindowRecord& record) {
            const WindowGeometry g = geometry_of(record);
            const double scale = g.scale_factor > 0 ? g.scale_factor : 1;
            auto monitor = monitor_containing((g.outer_x + g.outer_width / 2.0) / scale,
                                              (g.outer_y + g.outer_height / 2.0) / scale);
            if (!monitor) return invoke.responder.resolve(nullptr);
            invoke.responder.resolve({{"name", monitor->name ? json(*monitor->name) : json()},
                                      {"size", {{"width", monitor->size.width}, {"height", monitor->size.height}}},
                                      {"position", {{"x", monitor->position.x}, {"y", monitor->position.y}}},
                                      {"scaleFactor", monitor->scale_factor}});
        }));
    // The webview fills its window's content: its place on the desktop is the content's.
    table.add("plugin:webview|webview_position", on_window([](const Invoke& invoke, WindowRecord& record) {
                  invoke.responder.resolve(geometry_json(record, "inner_position"));
              }));
    table.add("plugin:webview|webview_size", on_window([](const Invoke& invoke, WindowRecord& record) {
                  invoke.responder.resolve(geometry_json(record, "inner_size"));
              }));
    table.add("plugin:window|title", on_window([](const Invoke& invoke, WindowRecord& record) {
                  std::lock_guard lock(record.mutex);
                  invoke.responder.resolve(record.attributes.title);
              }));
    table.add("plugin:window|is_visible", flag_getter(&WindowAttributes::visible));
    table.add("plugin:window|is_decorated", flag_getter(&WindowAttributes::decorations));
    table.add("plugin:window|is_resizable", flag_getter(&WindowAttributes::resizable));
    table.add("plugin:window|is_always_on_top", flag_getter(&WindowAttributes::always_on_top));

    table.add("plugin:window|show", on_window([](const Invoke& invoke, WindowRecord& record) {
                  {
                      std::lock_guard lock(record.mutex);
                      record.attributes.visible = true;
                  }
                  if (window_backend().set_visible) window_backend().set_visible(record, true);
                  invoke.responder.resolve(nullptr);
              }));
    table.add("plugin:window|hide", on_window([](const Invoke& invoke, WindowRecord& record) {
                  {
                      std::lock_guard lock(record.mutex);
                      record.attributes.visible = false;
                  }
                  if (window_backend().set_visible) window_backend().set_visible(record, false);
                  invoke.responder.resolve(nullptr);
              }));
    table.add("plugin:window|set_always_on_top",
              flag_setter("set_always_on_top", &WindowAttributes::always_on_top, &WindowBackend::set_always_on_top));
    table.add("plugin:window|set_decorations", flag_setter("set_decorations", &WindowAttributes::decorations, nullptr));
    table.add("plugin:window|set_resizable", flag_setter("set_resizable", &WindowAttributes::resizable, nullptr));
    table.add("plugin:window|set_shadow", flag_setter("set_shadow", &WindowAttributes::shadow, nullptr));
    table.add("plugin:window|set_skip_taskbar",
              flag_setter("set_skip_taskbar", &WindowAttributes::skip_taskbar, &WindowBackend::set_skip_taskbar));
    table.add("plugin:window|set_title", on_window([](const Invoke& invoke, WindowRecord& record) {
                  const json& value = invoke.args.contains("value") ? invoke.args["value"] : json();
                  if (!value.is_string())
                      return invoke.responder.reject("invalid args `value` for command `set_title`");
                  {
                      std::lock_guard lock(record.mutex);
                      record.attributes.title = value.get<std::string>();
                  }
                  if (window_backend().set_title) window_backend().set_title(record, value.get<std::string>());
                  invoke.responder.resolve(nullptr);
              }));
    table.add("plugin:window|set_size", on_window([](const Invoke& invoke, WindowRecord& record) {
                  auto size = unit_pair(invoke, "width", "height", geometry_of(record).scale_factor, true);
                  if (!size) return invoke.responder.reject(size.error().message);
                  {
                      std::lock_guard lock(record.mutex);
                      record.attributes.inner_width = size->first;
                      record.attributes.inner_height = size->second;
                  }
                  if (window_backend().set_size) window_backend().set_size(record, size->first, size->second);
                  invoke.responder.resolve(nullptr);
              }));
    table.add("plugin:window|set_position", on_window([](const Invoke& invoke, WindowRecord& record) {
                  auto position = unit_pair(invoke, "x", "y", geometry_of(record).scale_factor, false);
                  if (!position) return invoke.responder.reject(position.error().message);
                  {
                      std::lock_guard lock(record.mutex);
                      record.attributes.position = *position;
                  }
                  if (window_backend().set_position)
                      window_backend().set_position(record, position->first, position->second);
                  invoke.responder.resolve(nullptr);
              }));
    // A page may close its own window and no other.
    table.add("plugin:window|destroy", [](Invoke invoke) {
        if (target(invoke) != invoke.webview_label) return invoke.responder.reject(not_allowed(invoke.command));
        invoke.responder.resolve(nullptr);
        invoke.app.core().close_window(invoke.webview_label);
    });
}

}  // namespace shell

#include "windowing/window.h"

#include <algorithm>

#include "windowing/platform_impl/macos/window.h"

namespace kesh::window {
namespace {

using platform_impl::platform::kNoMaximum;
using platform_impl::platform::kNoMinimum;

double bound_in_pixels(const std::optional<dpi::UnitLength>& l, double absent, double s) {
    double v = absent;
    if (l) {
        if (auto* px = std::get_if<0>(&l->value))
            v = static_cast<double>(*px);
        else
            v = std::get<1>(l->value) * s;
    }
    return static_cast<double>(dpi::cast_component<std::uint32_t>(v));
}

double limited(double d, double lo, double hi) { return std::max(lo, std::min(d, hi)); }

}  // namespace

dpi::UnitSize WindowSizeConstraints::clamp(dpi::UnitSize desired, double s) const {
    double min_w = bound_in_pixels(min_width, kNoMinimum, s);
    double min_h = bound_in_pixels(min_height, kNoMinimum, s);
    double max_w = bound_in_pixels(max_width, kNoMaximum, s);
    double max_h = bound_in_pixels(max_height, kNoMaximum, s);
    double w, h;
    if (auto* px = std::get_if<0>(&desired.value)) {
        w = px->width;
        h = px->height;
    } else {
        dpi::check_scale_factor(s);
        w = std::get<1>(desired.value).width * s;
        h = std::get<1>(desired.value).height * s;
    }
    return dpi::UnitSize{dpi::PixelSize<std::uint32_t>{dpi::cast_component<std::uint32_t>(limited(w, min_w, max_w)),
                                                       dpi::cast_component<std::uint32_t>(limited(h, min_h, max_h))}};
}

Window::Window(std::shared_ptr<platform_impl::platform::UnownedWindow> window, objc::Strong<objc::Object> delegate)
    : window_(std::move(window)), delegate_(std::move(delegate)) {}

Window::~Window() {
    // A display taken for exclusive fullscreen gets its mode back; borderless fullscreen stays.
    if (auto fullscreen = window_->fullscreen();
        fullscreen && std::holds_alternative<Fullscreen::Exclusive>(fullscreen->value))
        window_->set_fullscreen(std::nullopt);
    window_.reset();
    delegate_.reset();
}

support::Expected<std::shared_ptr<Window>, error::OsError> Window::create(WindowCreationAttributes attributes,
                                                                          bool has_shadow) {
    platform_impl::platform::PlatformSpecificWindowBuilderAttributes platform;
    platform.has_shadow = has_shadow;
    auto made = platform_impl::platform::UnownedWindow::create(std::move(attributes), std::move(platform));
    if (!made) return support::unexpected(std::move(made).error());
    return std::make_shared<Window>(std::move(made->first), std::move(made->second));
}

WindowId Window::id() const { return window_->id(); }

void Window::set_ignore_cursor_events(bool ignore) { window_->set_ignore_mouse_events(ignore); }

void Window::set_visible_on_all_workspaces(bool visible) {
    platform_impl::platform::apply_visible_on_all_workspaces(window_->ns_window.get(), visible);
}

objc::id Window::window_handle() const { return window_->ns_window->contentView(); }

double Window::scale_factor() const { return window_->scale_factor(); }
std::int64_t Window::window_number() const { return window_->ns_window->windowNumber(); }
dpi::PixelSize<std::uint32_t> Window::inner_size() const { return window_->inner_size(); }
dpi::PixelSize<std::uint32_t> Window::outer_size() const { return window_->outer_size(); }

std::optional<dpi::PixelPosition<std::int32_t>> Window::inner_position() const {
    auto p = window_->inner_position();
    return p ? std::optional(*p) : std::nullopt;
}

std::optional<dpi::PixelPosition<std::int32_t>> Window::outer_position() const {
    auto p = window_->outer_position();
    return p ? std::optional(*p) : std::nullopt;
}

void Window::set_inner_size(dpi::UnitSize size) { window_->set_inner_size(size); }
void Window::set_outer_position(dpi::UnitPosition position) { window_->set_outer_position(position); }
void Window::set_visible(bool visible) { window_->set_visible(visible); }
bool Window::is_visible() const { return window_->ns_window->isVisible(); }

void Window::set_always_on_top(bool on_top) {
    window_->set_level_async(on_top ? platform_impl::platform::kLevelAlwaysOnTop
                                    : platform_impl::platform::kLevelNormal);
}

void Window::set_title(std::string_view title) { window_->set_title(title); }

}  // namespace kesh::window

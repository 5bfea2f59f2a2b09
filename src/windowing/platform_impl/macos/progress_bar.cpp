#include "windowing/platform_impl/macos/progress_bar.h"

#include <algorithm>
#include <mutex>

#include "platform/macos/foundation/exception_trap.h"
#include "support/fatal.h"

namespace kesh::platform_impl::platform::progress_bar {
namespace {

constexpr double kIndicatorHeight = 15;
constexpr double kBarY = 4;
constexpr double kBarHeight = 8;

// Fills a rounded rectangle, with half its height as the radius, in the current colour.
void draw_rounded_rect(macos::NSRect rect) {
    double radius = rect.size.height / 2;
    macos::trapped([&] {
        return macos::NSBezierPath::bezierPathWithRoundedRect_xRadius_yRadius(rect, radius, radius);
    }).fill();
}

macos::NSColor progress_color(std::uint8_t state) {
    switch (static_cast<ProgressState>(state)) {
        case ProgressState::Paused:
            return macos::NSColor::systemYellowColor();
        case ProgressState::Error:
            return macos::NSColor::systemRedColor();
        default:
            return macos::NSColor::systemBlueColor();
    }
}

// The first subview of the tile's content view that is a progress indicator.
macos::NSProgressIndicator* get_exist_progress_indicator(macos::NSDockTile& tile) {
    macos::NSView* content = tile.contentView();
    if (!content) return nullptr;
    const auto subviews = macos::trapped([&] { return content->subviews(); });
    for (macos::NSUInteger i = 0; i < subviews.count(); ++i) {
        macos::NSView* view = macos::trapped([&] { return subviews.objectAtIndex(i).get(); });
        if (objc::object_isKindOfClass(view, macos::NSProgressIndicator::class_object()))
            return objc::cast<macos::NSProgressIndicator>(view);
    }
    return nullptr;
}

macos::NSProgressIndicator* create_progress_indicator(macos::NSDockTile& tile) {
    if (!tile.contentView()) {
        auto icon = macos::application_icon_image();
        auto image_view = macos::NSImageView::imageViewWithImage(icon.get());
        tile.setContentView(image_view.get());
    }
    macos::NSSize size = macos::trapped([&] { return tile.size(); });
    auto indicator = objc::Strong<macos::NSView>::adopt(
        objc::cast<macos::NSView>(objc::class_createInstance(create_progress_indicator_class())));
    macos::trapped([&] {
        objc::send<objc::id, macos::NSRect>(indicator.get(),
                                            "initWithFrame:", macos::NSMakeRect(0, 0, size.width, kIndicatorHeight));
    });
    tile.contentView()->addSubview(indicator.get());  // the content view keeps it
    return objc::cast<macos::NSProgressIndicator>(indicator.get());
}

}  // namespace

objc::Class* create_progress_indicator_class() {
    static objc::Class* APP_CLASS = nullptr;
    static std::once_flag INIT;
    std::call_once(INIT, [] {
        objc::Class* cls =
            objc::objc_allocateClassPair(macos::NSProgressIndicator::class_object(), "KeshProgressIndicator");
        if (!cls) support::fatal("Failed to declare class KeshProgressIndicator");
        objc::class_addMethod(cls, objc::sel("drawRect:"), objc::imp(&draw_progress_bar), "v@:{CGRect=dddd}");
        objc::class_addIvar(cls, "state", 1, 1, "C");
        objc::objc_registerClassPair(cls);
        APP_CLASS = cls;
    });
    return APP_CLASS;
}

void draw_progress_bar(objc::id self, objc::SEL, macos::NSRect rect) {
    auto* indicator = objc::cast<macos::NSProgressIndicator>(self);
    macos::NSRect bar = macos::NSMakeRect(0, kBarY, rect.size.width, kBarHeight);
    macos::NSRect inner_bar = macos::NSInsetRect(bar, 0.5, 0.5);
    macos::NSRect progress = macos::NSInsetRect(bar, 1.0, 1.0);
    double fraction = std::clamp(indicator->doubleValue() / 100.0, 0.0, 1.0);
    if (!(fraction == fraction)) fraction = 0;  // NaN draws nothing
    progress.size.width *= fraction;

    macos::trapped([] { return macos::NSColor::colorWithWhite_alpha(1.0, 0.05); }).set();
    draw_rounded_rect(bar);
    draw_rounded_rect(inner_bar);

    progress_color(objc::ivar_get<std::uint8_t>(self, "state")).set();
    draw_rounded_rect(progress);
}

void set_progress_indicator(const ProgressBarState& request) {
    macos::NSDockTile* tile = macos::application_dock_tile();
    if (!tile) return;
    macos::NSProgressIndicator* indicator = get_exist_progress_indicator(*tile);
    if (!indicator) indicator = create_progress_indicator(*tile);
    if (request.progress) {
        const auto value = static_cast<double>(std::min<std::uint64_t>(*request.progress, 100));
        macos::trapped([&] { indicator->setDoubleValue(value); });
        indicator->setHidden(false);
    }
    if (request.state) {
        auto code = static_cast<std::uint8_t>(*request.state);
        objc::ivar_set<std::uint8_t>(indicator, "state", code);
        indicator->setHidden(code == 0);
    }
    tile->display();
}

}  // namespace kesh::platform_impl::platform::progress_bar

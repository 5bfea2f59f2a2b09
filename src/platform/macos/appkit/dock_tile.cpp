/*
 * Records Dock activity in one process-wide DockRecord: process transformations, the current
 * colour, filled paths and the number of tile displays. Drawing code calls set and then fill,
 * which copies the colour held at that moment into the record. One mutex guards the record, and
 * with_dock lends it out under that same lock. The view classes must be registered before their
 * class_object lookups can serve.
 */
#include "platform/macos/appkit/dock_tile.h"

#include <mutex>
#include <vector>

#include "platform/macos/core_foundation/clock.h"
#include "platform/macos/desktop/dock_internal.h"

namespace macos {
namespace {

std::mutex g_dock_mutex;

// The caller must hold g_dock_mutex for as long as it uses the reference.
detail::DockRecord& dock_locked() {
    static auto* d = new detail::DockRecord();
    return *d;
}

objc::id view_init_with_frame(objc::id self, objc::SEL, NSRect frame) {
    static_cast<NSView*>(self)->setFrame(frame);
    return self;
}

}  // namespace

objc::Object* make_image_view_instance(objc::Class* cls) { return new NSImageView(cls); }
objc::Object* make_progress_indicator_instance(objc::Class* cls) { return new NSProgressIndicator(cls); }

namespace detail {
void register_dock_classes() {
    using namespace objc;
    Class* image_view = objc_allocateClassPair(objc_getClass("NSView"), "NSImageView");
    class_setInstanceFactory(image_view, &make_image_view_instance);
    objc_registerClassPair(image_view);

    Class* indicator = objc_allocateClassPair(objc_getClass("NSView"), "NSProgressIndicator");
    class_setInstanceFactory(indicator, &make_progress_indicator_instance);
    class_addMethod(indicator, sel("initWithFrame:"), imp(&view_init_with_frame), "@@:{CGRect=dddd}");
    objc_registerClassPair(indicator);
}
}  // namespace detail

OSStatus TransformProcessType(const ProcessSerialNumber* psn, ProcessApplicationTransformState state) {
    // Accepts just the pair {0, 2}; a null pointer or another serial number returns paramErr and
    // records nothing. The state itself is not checked.
    if (!psn || psn->highLongOfPSN != 0 || psn->lowLongOfPSN != kCurrentProcess) return paramErr;
    std::lock_guard lock(g_dock_mutex);
    auto& d = dock_locked();
    d.transformations.push_back(state);
    return noErr;
}

int clock_gettime(ClockId, timespec* out) {
    auto since = clock::now().time_since_epoch();
    // Splits the time into whole seconds and the remainder: 12.345 s becomes tv_sec 12 and tv_nsec
    // 345000000.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    out->tv_sec = static_cast<time_t>(seconds.count());
    out->tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    return 0;
}

objc::Class* NSImageView::class_object() { return objc::objc_getClass("NSImageView"); }

objc::Strong<NSImageView> NSImageView::imageViewWithImage(NSImage* image) {
    auto view = objc::Strong<NSImageView>::adopt(objc::cast<NSImageView>(objc::class_createInstance(class_object())));
    view->image_ = objc::Strong<NSImage>::retain(image);
    return view;
}

objc::Class* NSProgressIndicator::class_object() { return objc::objc_getClass("NSProgressIndicator"); }

void NSColor::set() const {
    std::lock_guard lock(g_dock_mutex);
    auto& d = dock_locked();
    d.current = *this;
}

// Moves each edge inwards, so the size shrinks by twice the inset: 100 by 50 at (10, 10) with
// insets of 5 becomes 90 by 40 at (15, 15).
NSRect NSInsetRect(NSRect rect, CGFloat dx, CGFloat dy) {
    return NSMakeRect(rect.origin.x + dx, rect.origin.y + dy, rect.size.width - 2 * dx, rect.size.height - 2 * dy);
}

void NSBezierPath::fill() const {
    std::lock_guard lock(g_dock_mutex);
    auto& d = dock_locked();
    d.fills.push_back({rect, x_radius, y_radius, d.current});
}

void NSDockTile::display() {
    {
        std::lock_guard lock(g_dock_mutex);
        auto& d = dock_locked();
        ++d.displays;
    }
    // Runs after the lock is released, since a view that calls set or fill while drawing takes the
    // same non-recursive mutex and would deadlock.
    if (content_view_) content_view_->display();
}

NSDockTile* application_dock_tile() {
    std::lock_guard lock(g_dock_mutex);
    auto& d = dock_locked();
    return d.tile_available ? d.tile.get() : nullptr;
}

objc::Strong<NSImage> application_icon_image() {
    static const unsigned char kIcon[] = {'i', 'c', 'n', 's'};
    return NSImage::initWithData(NSData::dataWithBytesNoCopy(kIcon, sizeof kIcon, false));
}

namespace detail {
// The callback runs with the lock held, so it must not call set, fill, display or
// application_dock_tile.
void with_dock(const std::function<void(DockRecord&)>& f) {
    std::lock_guard lock(g_dock_mutex);
    f(dock_locked());
}
}  // namespace detail
}  // namespace macos

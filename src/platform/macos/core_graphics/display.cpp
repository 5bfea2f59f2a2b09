#include "platform/macos/core_graphics/display.h"

#include <algorithm>
#include <mutex>

#include "platform/macos/desktop/display_control.h"
#include "platform/macos/foundation/notification_center.h"

namespace macos {
namespace {

struct DisplayRecord {
    CGDirectDisplayID id = 0;
    CFUUID uuid;
    CGRect bounds;
    std::uint32_t model = 0;
    CGFloat scale = 1;
    bool has_screen = true;
    std::optional<std::uint64_t> screen_number;
    bool active = true;
};

struct Registry {
    std::recursive_mutex mu;
    std::vector<DisplayRecord> displays;  // active first, in list order; then the detached ones
    CGError list_error = kCGErrorSuccess;
};

CFUUID uuid_for(CGDirectDisplayID id) {
    CFUUID u;
    for (int i = 0; i < 4; ++i) u.bytes[12 + i] = static_cast<std::uint8_t>(id >> (8 * (3 - i)));
    u.bytes[0] = 0x4b;  // fixed prefix so no real UUID is all zero
    return u;
}

DisplayRecord record_from(const internal::DisplaySpec& s) {
    DisplayRecord r;
    r.id = s.id;
    r.uuid = s.uuid ? *s.uuid : uuid_for(s.id);
    r.bounds = s.bounds;
    r.model = s.model;
    r.scale = s.scale;
    r.has_screen = s.has_screen;
    r.screen_number = s.screen_number;
    return r;
}

std::vector<DisplayRecord> default_displays() { return {record_from(internal::default_display())}; }

Registry& registry() {
    static auto* r = [] {
        auto* reg = new Registry();
        reg->displays = default_displays();
        return reg;
    }();
    return *r;
}

const DisplayRecord* find(const Registry& r, CGDirectDisplayID id) {
    for (const auto& d : r.displays)
        if (d.id == id) return &d;
    return nullptr;
}

void post_screen_parameters_changed() {
    NSNotificationCenter::defaultCenter().postNotificationName(NSApplicationDidChangeScreenParametersNotification,
                                                               nullptr);
}

std::vector<DisplayRecord> active_locked(const Registry& r);

// Edits the active list in one locked step; displays that leave it stay known (inactive), so
// their ids still answer. Then posts the notification, outside the lock.
template <class F>
void edit_active(F edit) {
    {
        auto& r = registry();
        std::lock_guard<std::recursive_mutex> lock(r.mu);
        std::vector<DisplayRecord> all = active_locked(r);
        edit(all);
        for (auto& d : all) d.active = true;
        for (auto& old : r.displays) {
            bool kept = std::any_of(all.begin(), all.end(), [&](auto& d) { return d.id == old.id; });
            if (!kept) {
                old.active = false;
                all.push_back(old);
            }
        }
        r.displays = std::move(all);
    }
    post_screen_parameters_changed();
}

std::vector<DisplayRecord> active_locked(const Registry& r) {
    std::vector<DisplayRecord> out;
    for (const auto& d : r.displays)
        if (d.active) out.push_back(d);
    return out;
}

// What a screen needs, read under the lock in one go.
struct ScreenFacts {
    bool found = false;
    CGRect bounds;
    CGFloat scale = 1;
    CGFloat main_height = 0;
    bool is_main = false;
};

ScreenFacts screen_facts(CGDirectDisplayID id) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    ScreenFacts f;
    const DisplayRecord* d = find(r, id);
    if (!d) return f;
    f.found = true;
    f.bounds = d->bounds;
    f.scale = d->scale;
    auto active = active_locked(r);
    if (!active.empty()) {
        f.main_height = active.front().bounds.size.height;
        f.is_main = active.front().id == id;
    }
    return f;
}

}  // namespace

DisplayRegistryLock::DisplayRegistryLock() { registry().mu.lock(); }
DisplayRegistryLock::~DisplayRegistryLock() { registry().mu.unlock(); }

CGDisplayModeRef CGDisplayModeRetain(CGDisplayModeRef mode) {
    if (mode) mode->refs.fetch_add(1, std::memory_order_relaxed);
    return mode;
}

void CGDisplayModeRelease(CGDisplayModeRef mode) {
    if (mode && mode->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mode;
}

CGDisplayModeRef CGDisplayModeCreate(std::size_t width, std::size_t height, double refresh_rate) {
    return new CGDisplayMode{width, height, refresh_rate};
}

objc::Object* make_screen_instance(objc::Class* cls) { return new NSScreen(cls); }

namespace detail {
void register_screen_classes() {
    objc::Class* cls = objc::objc_allocateClassPair(objc::objc_getClass("NSObject"), "NSScreen");
    objc::class_setInstanceFactory(cls, &make_screen_instance);
    objc::objc_registerClassPair(cls);
}
}  // namespace detail

// ---- CoreGraphics ------------------------------------------------------------------------------
CGError CGGetActiveDisplayList(std::uint32_t max_displays, CGDirectDisplayID* active_displays,
                               std::uint32_t* display_count) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    if (r.list_error != kCGErrorSuccess) return r.list_error;
    if (!display_count) return kCGErrorIllegalArgument;
    auto active = active_locked(r);
    if (!active_displays) {
        *display_count = static_cast<std::uint32_t>(active.size());
        return kCGErrorSuccess;
    }
    std::uint32_t n = std::min<std::uint32_t>(max_displays, static_cast<std::uint32_t>(active.size()));
    for (std::uint32_t i = 0; i < n; ++i) active_displays[i] = active[i].id;
    *display_count = n;
    return kCGErrorSuccess;
}

CGDirectDisplayID CGMainDisplayID() {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    for (const auto& d : r.displays)
        if (d.active) return d.id;
    return 0;
}

CGRect CGDisplayBounds(CGDirectDisplayID display) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    const DisplayRecord* d = find(r, display);
    return d ? d->bounds : CGRect{};
}

std::size_t CGDisplayPixelsWide(CGDirectDisplayID display) {
    return static_cast<std::size_t>(CGDisplayBounds(display).size.width);
}

std::size_t CGDisplayPixelsHigh(CGDirectDisplayID display) {
    return static_cast<std::size_t>(CGDisplayBounds(display).size.height);
}

std::uint32_t CGDisplayModelNumber(CGDirectDisplayID display) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    const DisplayRecord* d = find(r, display);
    return d ? d->model : 0;
}

std::optional<CFUUID> CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID display) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    const DisplayRecord* d = find(r, display);
    if (!d) return std::nullopt;
    return d->uuid;
}

// ---- NSScreen ----------------------------------------------------------------------------------
objc::Class* NSScreen::class_object() { return objc::objc_getClass("NSScreen"); }

objc::Strong<NSScreen> NSScreen::make(CGDirectDisplayID display) {
    auto s = objc::Strong<NSScreen>::adopt(static_cast<NSScreen*>(objc::class_createInstance(class_object())));
    s->display_ = display;
    return s;
}

std::vector<objc::Strong<NSScreen>> NSScreen::screens() {
    std::vector<CGDirectDisplayID> ids;
    {
        auto& r = registry();
        std::lock_guard<std::recursive_mutex> lock(r.mu);
        for (const auto& d : r.displays)
            if (d.active && d.has_screen) ids.push_back(d.id);
    }
    std::vector<objc::Strong<NSScreen>> out;
    for (auto id : ids) out.push_back(make(id));
    return out;
}

objc::Strong<NSScreen> NSScreen::mainScreen() {
    auto all = screens();
    return all.empty() ? nullptr : all.front();
}

NSRect NSScreen::frame() const {
    ScreenFacts f = screen_facts(display_);
    if (!f.found) return NSRect{};
    return NSMakeRect(f.bounds.origin.x, f.main_height - (f.bounds.origin.y + f.bounds.size.height),
                      f.bounds.size.width, f.bounds.size.height);
}

NSRect NSScreen::visibleFrame() const {
    ScreenFacts f = screen_facts(display_);
    NSRect r = frame();
    if (!f.found) return r;
    if (f.is_main) r.size.height -= kMenuBarHeight;
    r.origin.y += kDockHeight;
    r.size.height -= kDockHeight;
    if (r.size.height < 0) r.size.height = 0;
    return r;
}

CGFloat NSScreen::backingScaleFactor() const {
    ScreenFacts f = screen_facts(display_);
    return f.found ? f.scale : 1.0;
}

NSDeviceDescription NSScreen::deviceDescription() const {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    const DisplayRecord* d = find(r, display_);
    return NSDeviceDescription{d && d->screen_number ? *d->screen_number : display_};
}

// ---- control of the displays (test hooks) -------------------------------------------------------
namespace internal {

DisplaySpec default_display() {
    DisplaySpec s;
    s.id = 1;
    s.bounds = CGRectMake(0, 0, 1440, 900);
    s.scale = 2;
    s.model = 41234;
    return s;
}

void reset_displays() {
    {
        auto& r = registry();
        std::lock_guard<std::recursive_mutex> lock(r.mu);
        r.displays = default_displays();
        r.list_error = kCGErrorSuccess;
    }
    post_screen_parameters_changed();
}

void set_displays(const std::vector<DisplaySpec>& displays) {
    edit_active([&](std::vector<DisplayRecord>& active) {
        active.clear();
        for (const auto& s : displays) active.push_back(record_from(s));
    });
}

void add_display(const DisplaySpec& display) {
    edit_active([&](std::vector<DisplayRecord>& active) {
        std::erase_if(active, [&](auto& d) { return d.id == display.id; });
        active.push_back(record_from(display));
    });
}

void remove_display(CGDirectDisplayID id) {
    edit_active(
        [&](std::vector<DisplayRecord>& active) { std::erase_if(active, [&](auto& d) { return d.id == id; }); });
}

namespace {
// Changes one active display in place; false (and no notification) when none has the id.
template <class F>
bool change_display(CGDirectDisplayID id, F change) {
    {
        auto& r = registry();
        std::lock_guard<std::recursive_mutex> lock(r.mu);
        auto it = std::find_if(r.displays.begin(), r.displays.end(), [&](auto& d) { return d.id == id && d.active; });
        if (it == r.displays.end()) return false;
        change(*it);
    }
    post_screen_parameters_changed();
    return true;
}
}  // namespace

bool move_display(CGDirectDisplayID id, CGPoint origin) {
    return change_display(id, [&](DisplayRecord& d) { d.bounds.origin = origin; });
}

bool set_display_scale(CGDirectDisplayID id, CGFloat scale) {
    return change_display(id, [&](DisplayRecord& d) { d.scale = scale; });
}

void set_display_list_error(CGError error) {
    auto& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mu);
    r.list_error = error;
}

}  // namespace internal
}  // namespace macos

#include "platform/macos/core_graphics/cg_event.h"

#include "platform/macos/core_foundation/clock.h"

namespace macos {

std::int64_t CGEvent::field(CGEventField f) const {
    std::lock_guard lock(mutex_);
    auto it = fields_.find(f);
    return it == fields_.end() ? 0 : it->second;
}

void CGEvent::set_field(CGEventField f, std::int64_t value) {
    std::lock_guard lock(mutex_);
    fields_[f] = value;
}

CGEventRef CGEventCreateMouseEvent(const void*, CGEventType type, CGPoint location, CGMouseButton button) {
    auto* event = new CGEvent;
    event->type = type;
    event->location = location;
    event->timestamp = static_cast<CGEventTimestamp>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now().time_since_epoch()).count());
    event->set_field(kCGMouseEventButtonNumber, button);
    bool press = type == kCGEventLeftMouseDown || type == kCGEventLeftMouseUp || type == kCGEventRightMouseDown ||
                 type == kCGEventRightMouseUp || type == kCGEventOtherMouseDown || type == kCGEventOtherMouseUp;
    if (press) event->set_field(kCGMouseEventClickState, 1);
    return event;
}

CGEventType CGEventGetType(CGEventRef event) { return event ? event->type : kCGEventNull; }
CGPoint CGEventGetLocation(CGEventRef event) { return event ? event->location : CGPoint{}; }
CGEventTimestamp CGEventGetTimestamp(CGEventRef event) { return event ? event->timestamp : 0; }

std::int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
    return event ? event->field(field) : 0;
}

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, std::int64_t value) {
    if (event) event->set_field(field, value);
}

}  // namespace macos

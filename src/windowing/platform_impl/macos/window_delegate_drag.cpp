// The window delegate as the destination of dragged files: hovering, leaving and dropping.

#include "platform/macos/appkit/pasteboard.h"
#include "platform/macos/appkit/window.h"
#include "support/log.h"
#include "support/utf8.h"
#include "windowing/platform_impl/macos/window_delegate.h"
#include "windowing/platform_impl/macos/window_events.h"

namespace kesh::platform_impl::platform {
namespace {

using objc::id;
using objc::SEL;
namespace we = event::window_event;
constexpr std::string_view kTarget = "kesh::platform_impl::platform::window_delegate";

struct Traced {
    explicit Traced(std::string_view sel) : sel_(sel) { support::log::trace(kTarget, "Triggered `" + sel_ + "`"); }
    ~Traced() { support::log::trace(kTarget, "Completed `" + sel_ + "`"); }
    std::string sel_;
};

bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// How many bytes at text[i] form the longest start of a sequence that is cut off or broken (at
// least one): they become one U+FFFD together.
std::size_t broken_prefix(std::string_view text, std::size_t i) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    unsigned char lo = 0x80, hi = 0xBF;
    if (in(b, 0xC2, 0xDF))
        len = 2;
    else if (b == 0xE0)
        len = 3, lo = 0xA0;
    else if (b == 0xED)
        len = 3, hi = 0x9F;
    else if (in(b, 0xE1, 0xEF))
        len = 3;
    else if (b == 0xF0)
        len = 4, lo = 0x90;
    else if (in(b, 0xF1, 0xF3))
        len = 4;
    else if (b == 0xF4)
        len = 4, hi = 0x8F;
    std::size_t j = 1;
    if (len > 1 && i + 1 < text.size() && in(static_cast<unsigned char>(text[i + 1]), lo, hi)) {
        j = 2;
        while (j < len && i + j < text.size() && in(static_cast<unsigned char>(text[i + j]), 0x80, 0xBF)) ++j;
    }
    return j;
}

// The path's bytes up to the first NUL, each broken sequence replaced by U+FFFD.
std::string decode_path(const std::string& raw) {
    std::string_view bytes(raw.c_str());
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        if (std::size_t n = support::utf8::sequence_length(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += broken_prefix(bytes, i);
        }
    }
    return out;
}

// Queues one event per file name the drag carries, in the pasteboard's order; a drag without
// file names queues nothing.
template <class Event>
void queue_files(id self, id sender) {
    auto* info = objc::cast<macos::NSDraggingInfo>(sender);
    if (!info || !info->draggingPasteboard()) return;
    auto names = info->draggingPasteboard()->propertyListForType(macos::NSFilenamesPboardType);
    if (!names) return;
    for (const auto& name : *names) queue_window_event(delegate_state(self).window_id(), Event{decode_path(name)});
}

std::uint64_t dragging_entered(id self, SEL, id sender) {
    Traced t("draggingEntered:");
    queue_files<we::HoveredFile>(self, sender);
    return 1;
}

objc::BOOL prepare_for_drag_operation(id, SEL, id) {
    Traced t("prepareForDragOperation:");
    return objc::YES;
}

objc::BOOL perform_drag_operation(id self, SEL, id sender) {
    Traced t("performDragOperation:");
    queue_files<we::DroppedFile>(self, sender);
    return objc::YES;
}

void conclude_drag_operation(id, SEL, id) { Traced t("concludeDragOperation:"); }

void dragging_exited(id self, SEL, id) {
    Traced t("draggingExited:");
    queue_window_event(delegate_state(self).window_id(), we::HoveredFileCancelled{});
}

}  // namespace

void add_drag_methods(objc::Class* cls) {
    using namespace objc;
    class_addMethod(cls, sel("draggingEntered:"), imp(&dragging_entered), "Q@:@");
    class_addMethod(cls, sel("prepareForDragOperation:"), imp(&prepare_for_drag_operation), "c@:@");
    class_addMethod(cls, sel("performDragOperation:"), imp(&perform_drag_operation), "c@:@");
    class_addMethod(cls, sel("concludeDragOperation:"), imp(&conclude_drag_operation), "v@:@");
    class_addMethod(cls, sel("draggingExited:"), imp(&dragging_exited), "v@:@");
}

}  // namespace kesh::platform_impl::platform

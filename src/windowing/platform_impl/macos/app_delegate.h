#pragma once
// KeshAppDelegateParent: the application's delegate, a run-time subclass of NSResponder. It turns
// launching, termination, opened URLs, continued user activities and reopening into events of
// the event loop, and owns the aux state in which the Dock-visibility switch keeps its timing.

#include <atomic>
#include <optional>

#include "platform/macos/objc/objc_runtime.h"
#include "windowing/instant.h"

namespace kesh::platform_impl::platform {

// Reached only through AuxStateUse, whose exclusive use is also its lock: a second use while one
// is in progress stops the program instead of waiting.
struct AuxState {
    std::optional<Instant> dock_shown_at;  // the last Dock show, absent at first
    std::atomic<bool> in_use = false;      // taken by AuxStateUse
};

// The class KeshAppDelegateParent, declared once per process on first use.
objc::Class* app_delegate_class();

// `new` sent to the class: a delegate with its aux state (dock_shown_at absent), owned by the
// caller.
objc::Strong<objc::Object> new_app_delegate();

// The delegate's aux state, through its ivar auxState.
AuxState* aux_state(objc::id delegate);

// One use of a delegate's aux state, exclusive for the object's lifetime. The program stops when
// the delegate has no aux state, or when another use of it is in progress.
class AuxStateUse {
public:
    explicit AuxStateUse(objc::id delegate);
    ~AuxStateUse();
    AuxStateUse(const AuxStateUse&) = delete;
    AuxStateUse& operator=(const AuxStateUse&) = delete;
    AuxState* operator->() const { return aux_; }

private:
    AuxState* aux_;
};

}  // namespace kesh::platform_impl::platform

#include "native/lock.h"

#include "platform/macos/foundation/process_info.h"

namespace native {

Lock::Lock() {
    if (macos::NSProcessInfo::isOperatingSystemAtLeastVersion({13, 0, 0})) {
        _lock = std::make_unique<AllocatedUnfairLock>();
    } else {
        _lock = std::make_unique<UnfairLock>();
    }
}

}  // namespace native

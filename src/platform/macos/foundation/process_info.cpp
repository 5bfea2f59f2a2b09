#include "platform/macos/foundation/process_info.h"

#include <mutex>
#include <tuple>

#include "platform/macos/desktop/desktop_internal.h"

namespace macos {
namespace {

std::mutex g_mutex;
NSOperatingSystemVersion g_version{14, 0, 0};

}  // namespace

NSOperatingSystemVersion NSProcessInfo::operatingSystemVersion() {
    std::lock_guard lock(g_mutex);
    return g_version;
}

bool NSProcessInfo::isOperatingSystemAtLeastVersion(NSOperatingSystemVersion v) {
    auto running = operatingSystemVersion();
    return std::tie(running.majorVersion, running.minorVersion, running.patchVersion) >=
           std::tie(v.majorVersion, v.minorVersion, v.patchVersion);
}

namespace internal {

void set_operating_system_version(NSOperatingSystemVersion version) {
    std::lock_guard lock(g_mutex);
    g_version = version;
}

}  // namespace internal
}  // namespace macos

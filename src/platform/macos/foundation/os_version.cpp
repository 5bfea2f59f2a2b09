#include "platform/macos/foundation/os_version.h"

#include <atomic>
#include <tuple>

#include "platform/macos/desktop/system_log_control.h"

namespace macos {
namespace {
std::atomic<int> g_major{14}, g_minor{5}, g_patch{0};
}

bool isOperatingSystemAtLeastVersion(NSOperatingSystemVersion v) {
    return std::make_tuple(g_major.load(), g_minor.load(), g_patch.load()) >=
           std::make_tuple(v.majorVersion, v.minorVersion, v.patchVersion);
}

namespace internal {
void set_os_version(int major, int minor, int patch) {
    g_major = major;
    g_minor = minor;
    g_patch = patch;
}
}  // namespace internal

}  // namespace macos

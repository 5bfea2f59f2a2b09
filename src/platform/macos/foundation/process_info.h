#pragma once
// The running system's version, as Foundation's process information answers it. The stand-in
// reports macOS 14.0.0 unless a test sets another.

namespace macos {

struct NSOperatingSystemVersion {
    long majorVersion = 0;
    long minorVersion = 0;
    long patchVersion = 0;
};

struct NSProcessInfo {
    static NSOperatingSystemVersion operatingSystemVersion();
    static bool isOperatingSystemAtLeastVersion(NSOperatingSystemVersion version);
};

}  // namespace macos

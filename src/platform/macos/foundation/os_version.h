#pragma once
// The operating system's own version test (NSProcessInfo's isOperatingSystemAtLeastVersion:).

namespace macos {

struct NSOperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;
};

// True when the running system is this version or later.
bool isOperatingSystemAtLeastVersion(NSOperatingSystemVersion version);

}  // namespace macos

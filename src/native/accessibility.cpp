#include "native/accessibility.h"

#include "platform/macos/application_services/accessibility.h"

namespace native {

bool AccessibilityExtensions::ensurePermissionsGranted() {
    const macos::CFStringRef keys[] = {macos::kAXTrustedCheckOptionPrompt};
    const macos::CFBooleanRef values[] = {macos::kCFBooleanTrue};
    macos::CFDictionaryRef options = macos::CFDictionaryCreate(macos::kCFAllocatorDefault, keys, values, 1);
    bool trusted = macos::AXIsProcessTrustedWithOptions(options);
    macos::CFRelease(options);
    return trusted;
}

}  // namespace native

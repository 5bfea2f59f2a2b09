#pragma once
// ApplicationServices' accessibility trust check, with the small CoreFoundation dictionary and
// boolean values that carry its options. The process is trusted unless a test denies it.

#include <string>
#include <utility>
#include <vector>

#include "platform/macos/core_foundation/run_loop.h"

namespace macos {

class CFBoolean final : public CFObject {
public:
    explicit CFBoolean(bool v) : value(v) {}
    const bool value;
};
using CFBooleanRef = const CFBoolean*;
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

using CFStringRef = const char*;

// An immutable dictionary from text keys to boolean values (all that its callers store).
class CFDictionary final : public CFObject {
public:
    std::vector<std::pair<std::string, bool>> entries;
    // The value under `key`, or `fallback` when the key is absent.
    bool boolean(CFStringRef key, bool fallback) const;
};
using CFDictionaryRef = const CFDictionary*;

// One reference; keys and values are copied.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const CFStringRef* keys, const CFBooleanRef* values,
                                   CFIndex count);
void CFRelease(CFDictionaryRef dictionary);

extern const CFStringRef kAXTrustedCheckOptionPrompt;

// Whether the process is trusted for accessibility. With the prompt option true the system asks
// the user to grant the permission when it is not.
bool AXIsProcessTrustedWithOptions(CFDictionaryRef options);
bool AXIsProcessTrusted();

}  // namespace macos

#include "platform/macos/application_services/accessibility.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/macos/desktop/desktop_internal.h"

namespace macos {
namespace {

std::atomic<bool> g_trusted{true};
std::mutex g_prompt_mutex;
std::optional<bool> g_last_prompt;

}  // namespace

const CFBooleanRef kCFBooleanTrue = new CFBoolean(true);
const CFBooleanRef kCFBooleanFalse = new CFBoolean(false);
const CFStringRef kAXTrustedCheckOptionPrompt = "AXTrustedCheckOptionPrompt";

bool CFDictionary::boolean(CFStringRef key, bool fallback) const {
    for (const auto& [k, v] : entries)
        if (key && k == key) return v;
    return fallback;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const CFStringRef* keys, const CFBooleanRef* values, CFIndex count) {
    auto* d = new CFDictionary;
    for (CFIndex i = 0; i < count; ++i) {
        if (!keys[i] || !values[i]) continue;
        d->entries.emplace_back(keys[i], values[i]->value);
    }
    return d;
}

void CFRelease(CFDictionaryRef dictionary) { CFRelease(static_cast<CFTypeRef>(dictionary)); }

bool AXIsProcessTrustedWithOptions(CFDictionaryRef options) {
    {
        std::lock_guard lock(g_prompt_mutex);
        g_last_prompt = options ? options->boolean(kAXTrustedCheckOptionPrompt, false) : false;
    }
    return g_trusted.load();
}

bool AXIsProcessTrusted() { return g_trusted.load(); }

namespace internal {

void set_accessibility_trusted(bool trusted) { g_trusted.store(trusted); }
bool accessibility_trusted() { return g_trusted.load(); }

std::optional<bool> last_accessibility_prompt() {
    std::lock_guard lock(g_prompt_mutex);
    return g_last_prompt;
}

}  // namespace internal
}  // namespace macos

#include "support/give_back_memory.h"

#include <malloc.h>

namespace support {
namespace {

// Under the address and thread sanitizers their own allocator serves every block: the C
// library's allocator holds nothing to give back, and its trim, which sets itself up on first
// use without a lock, must not run on several threads at once there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif
#else
constexpr bool kSanitizerAllocator = false;
#endif

}  // namespace

void give_back_memory() {
    if (!kSanitizerAllocator) ::malloc_trim(0);
}

void map_large_blocks_apart() {
    // Setting the threshold also fixes it: the allocator no longer raises it.
    if (!kSanitizerAllocator) ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

}  // namespace support

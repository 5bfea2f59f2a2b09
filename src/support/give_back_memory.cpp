#include "support/give_back_memory.h"

#include <malloc.h>

#include "support/sanitizers.h"

namespace support {

// Under the address and thread sanitizers their own allocator serves every block: the C
// library's allocator holds nothing to give back, and its trim, which sets itself up on first
// use without a lock, must not run on several threads at once there: so they hand nothing back.

void give_back_memory() {
    if (!kSanitized) ::malloc_trim(0);
}

void map_large_blocks_apart() {
    // Setting the threshold also fixes it: the allocator no longer raises it.
    if (!kSanitized) ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

}  // namespace support

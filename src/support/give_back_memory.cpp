#include "support/give_back_memory.h"

#include <malloc.h>

namespace support {

void give_back_memory() { ::malloc_trim(0); }

void map_large_blocks_apart() {
    // Setting the threshold also fixes it: the allocator no longer raises it.
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

}  // namespace support

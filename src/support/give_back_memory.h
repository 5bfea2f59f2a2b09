#pragma once
// Handing the allocator's free pages back to the system.

namespace support {

// After a large queue was let go, the allocator would otherwise keep its free pages for the
// process.
void give_back_memory();

}  // namespace support

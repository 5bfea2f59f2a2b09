#pragma once
// Handing the allocator's free pages back to the system.

namespace support {

// After a large queue was let go, the allocator would otherwise keep its free pages for the
// process.
void give_back_memory();

// Once, at the start: every block of 1 MiB or more (a frame's body as it grows, a large message)
// is mapped on its own and goes back to the system when freed. Otherwise the allocator raises
// its threshold for that to the largest block freed so far (up to 32 MiB); from then on such
// blocks come from the arena of the thread that asks, one arena per worker thread, and stay
// resident there once freed: with frames read on several workers at once, that held hundreds of
// MiB beyond what the host's caps count.
void map_large_blocks_apart();

}  // namespace support

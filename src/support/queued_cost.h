#pragma once
// What a text waiting in a queue toward a peer costs the host in memory: not only its bytes but
// its buffer as allocated (the capacity, the allocator's header and rounding) and the queue's own
// slot for it. Bounds on what waits for a peer count this, so that thousands of small texts cost
// what they hold.

#include <cstddef>
#include <string>

namespace support {

// The queue's slot (a string object in a deque or a channel's node), the allocator's header and
// its rounding of the buffer: what one waiting text costs beyond its capacity.
inline constexpr size_t kQueuedItemOverhead = 96;

inline size_t queued_cost(size_t capacity) { return capacity + kQueuedItemOverhead; }
inline size_t queued_cost(const std::string& text) { return queued_cost(text.capacity()); }

}  // namespace support

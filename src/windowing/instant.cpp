#include "windowing/instant.h"

#include "platform/macos/core_foundation/clock.h"

namespace kesh {

Instant now() { return macos::clock::now(); }

}  // namespace kesh

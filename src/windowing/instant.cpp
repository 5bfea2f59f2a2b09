#include "windowing/instant.h"

#include "platform/macos/clock.h"

namespace kesh {

Instant now() { return macos::clock::now(); }

}  // namespace kesh

#pragma once
// A played page that floods the host with calls.

#include <atomic>

#include "e2e/support/page_channel.h"

namespace e2e {

// Small calls ("get_platform_type"), sent as fast as the page can write them, until `stop` is set
// or the host stops taking them; their answers are left to the caller. Returns how many went out.
int flood_calls(PageConnection& page, const std::atomic<bool>& stop);

}  // namespace e2e

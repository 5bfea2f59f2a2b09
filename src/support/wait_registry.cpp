#include "support/wait_registry.h"

#include <algorithm>

namespace support::channel::detail {

WaitRegistry::WaitRegistry(asio::execution_context& context) : asio::execution_context::service(context) {}

void WaitRegistry::add(std::weak_ptr<WaitHolder> holder) {
    std::lock_guard lock(mutex_);
    if (holders_.size() >= next_prune_) {
        std::erase_if(holders_, [](const auto& h) { return h.expired(); });
        next_prune_ = std::max<size_t>(64, holders_.size() * 2);
    }
    holders_.push_back(std::move(holder));
}

void WaitRegistry::shutdown() {
    // Dropping a wait frees its coroutine, which may drop other channels' waits: repeat until
    // nothing is left. No lock is held while a holder drops its waits.
    for (;;) {
        std::vector<std::weak_ptr<WaitHolder>> holders;
        {
            std::lock_guard lock(mutex_);
            holders.swap(holders_);
        }
        if (holders.empty()) return;
        for (auto& weak : holders) {
            if (auto holder = weak.lock()) holder->abandon_waits(context());
        }
    }
}

}  // namespace support::channel::detail

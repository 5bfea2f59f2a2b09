#pragma once
// Managed state: one value per type, stored once and found by its type.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace shell {

class StateMap {
public:
    // Stores the value unless one of its type is stored already; false then (the new one is dropped).
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        return map_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    template <class T>
    std::shared_ptr<T> try_get() const {
        std::lock_guard lock(mutex_);
        auto it = map_.find(std::type_index(typeid(T)));
        if (it == map_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

    void clear() {
        std::unordered_map<std::type_index, std::shared_ptr<void>> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(map_);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> map_;
};

}  // namespace shell

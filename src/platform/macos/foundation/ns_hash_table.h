#pragma once
// Foundation's hash table with weak objects: a set of objects, each in it at most once, held by
// weak reference and kept in the order they were added. A member that is destroyed stops being
// live without being removed; the table still counts it until its next change (add or remove).
// Not locked: calls on one table must not overlap.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace macos {

template <class T>
class NSHashTable {
public:
    static std::shared_ptr<NSHashTable> weakObjectsHashTable() { return std::make_shared<NSHashTable>(); }

    void addObject(const std::shared_ptr<T>& object) {
        if (!object) return;
        purge();
        if (find(object) == members_.end()) members_.emplace_back(object);
    }
    void removeObject(const std::shared_ptr<T>& object) {
        if (!object) return;
        auto it = find(object);
        if (it != members_.end()) members_.erase(it);
        purge();
    }
    void removeAllObjects() { members_.clear(); }
    std::size_t count() const { return members_.size(); }
    // The live members, in the table's order.
    std::vector<std::shared_ptr<T>> allObjects() const {
        std::vector<std::shared_ptr<T>> live;
        for (const auto& m : members_)
            if (auto strong = m.lock()) live.push_back(std::move(strong));
        return live;
    }

private:
    typename std::vector<std::weak_ptr<T>>::iterator find(const std::shared_ptr<T>& object) {
        return std::find_if(members_.begin(), members_.end(), [&](const std::weak_ptr<T>& m) {
            return !m.owner_before(object) && !object.owner_before(m);
        });
    }
    void purge() {
        members_.erase(std::remove_if(members_.begin(), members_.end(), [](const auto& m) { return m.expired(); }),
                       members_.end());
    }

    std::vector<std::weak_ptr<T>> members_;
};

}  // namespace macos

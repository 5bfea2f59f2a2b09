#include "native/ref_con_map.h"

#include <string>

#include "native/lock.h"

namespace native {
namespace {

std::uintptr_t key_of(RefCon refCon) { return reinterpret_cast<std::uintptr_t>(refCon); }

}  // namespace

RefConMap& RefConMap::shared() {
    static auto* map = new RefConMap;
    return *map;
}

support::Expected<RefCon, GenericError> RefConMap::makeRefCon() {
    return sync(lock, [&]() -> support::Expected<RefCon, GenericError> {
        for (std::int64_t attempt = 0; attempt < maxIterations; ++attempt) {
            const std::uint64_t candidate = nextIndex++;  // wraps from the largest value to 0
            if (candidate == 0) continue;
            auto key = static_cast<std::uintptr_t>(candidate);
            if (objectMap.contains(key)) continue;
            objectMap.emplace(key, WeakBox());
            return reinterpret_cast<RefCon>(key);
        }
        return support::unexpected(
            GenericError("Failed to allocate refCon in " + std::to_string(maxIterations) + " iterations", __FILE__,
                         __LINE__, "makeRefCon()"));
    });
}

void RefConMap::setObject(const std::shared_ptr<AnyObject>& object, RefCon refCon) {
    sync(lock, [&] { objectMap.insert_or_assign(key_of(refCon), WeakBox(object)); });
}

std::shared_ptr<AnyObject> RefConMap::getObject(RefCon refCon) {
    if (!refCon) return nullptr;
    return sync(lock, [&]() -> std::shared_ptr<AnyObject> {
        auto it = objectMap.find(key_of(refCon));
        if (it == objectMap.end()) return nullptr;
        return it->second.object.lock();
    });
}

void RefConMap::invalidateRefCon(RefCon refCon) {
    sync(lock, [&] { objectMap.erase(key_of(refCon)); });
}

}  // namespace native

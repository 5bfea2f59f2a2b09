#pragma once
// Ref-cons: the user value that plain-function callbacks carry is a small non-zero key, never an
// object's address. The process-wide map hands keys out and turns a key back into its owner
// with one locked lookup; a callback that comes after the owner is gone finds nothing.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "native/generic_error.h"
#include "platform/macos/foundation/ns_lock.h"
#include "support/expected.h"

namespace native {

// Any object a ref-con can name. Owners are held by shared_ptr; the map keeps only weak ones.
class AnyObject : public std::enable_shared_from_this<AnyObject> {
public:
    virtual ~AnyObject() = default;
};

// A pointer-sized value whose bit pattern is the key; compared and hashed, never dereferenced.
using RefCon = void*;

class RefConMap {
public:
    static RefConMap& shared();

    // A fresh key, reserved with no object; a GenericError when none is found within
    // maxIterations candidates.
    support::Expected<RefCon, GenericError> makeRefCon();
    // Registers the object under the key, replacing what the key had.
    void setObject(const std::shared_ptr<AnyObject>& object, RefCon refCon);
    // The registered object, or null (no entry, no object yet, or the object is gone).
    std::shared_ptr<AnyObject> getObject(RefCon refCon);
    // Frees the key.
    void invalidateRefCon(RefCon refCon);

private:
    friend struct RefConMapTesting;

    class WeakBox {
    public:
        WeakBox() = default;
        explicit WeakBox(const std::shared_ptr<AnyObject>& object) : object(object) {}
        std::weak_ptr<AnyObject> object;
    };

    RefConMap() = default;

    macos::NSLock lock;
    std::uint64_t nextIndex = 0;
    std::unordered_map<std::uintptr_t, WeakBox> objectMap;
    std::int64_t maxIterations = 1000000;
};

}  // namespace native

#include "app/typed_interface/description.h"

namespace pellory_host::typed_interface {

Type insert_named(TypeCollection& types, NamedType type) {
    auto identity = type.identity;
    types.try_emplace(identity, std::move(type));
    return Type::reference(std::move(identity));
}

}  // namespace pellory_host::typed_interface

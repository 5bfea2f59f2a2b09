#include "app/typed_interface/description.h"

namespace pellory_host::typed_interface {

NamedType named_object(std::string name, std::string hash, std::string location, std::vector<Field> fields) {
    NamedType t;
    t.identity = name + "@" + hash;
    t.name = std::move(name);
    t.source_location = std::move(location);
    t.shape = NamedType::Shape::Object;
    t.fields = std::move(fields);
    return t;
}

NamedType named_enumeration(std::string name, std::string hash, std::string location,
                            std::vector<std::string> variants) {
    NamedType t;
    t.identity = name + "@" + hash;
    t.name = std::move(name);
    t.source_location = std::move(location);
    t.shape = NamedType::Shape::Enumeration;
    t.variants = std::move(variants);
    return t;
}

Type insert_named(TypeCollection& types, NamedType type) {
    auto identity = type.identity;
    types.try_emplace(identity, std::move(type));
    return Type::reference(std::move(identity));
}

}  // namespace pellory_host::typed_interface

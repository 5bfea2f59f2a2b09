#pragma once
// The description model of the typed-binding generator: types, named types kept in a
// collection by identity, and command descriptions.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellory_host::typed_interface {

struct Type {
    enum class Kind { String, Boolean, Number, Unit, Nullable, List, Reference };
    Kind kind = Kind::Unit;
    std::shared_ptr<const Type> inner;  // Nullable, List
    std::string identity;               // Reference: the named type's identity

    static Type string() { return {Kind::String, nullptr, {}}; }
    static Type boolean() { return {Kind::Boolean, nullptr, {}}; }
    static Type number() { return {Kind::Number, nullptr, {}}; }
    static Type unit() { return {Kind::Unit, nullptr, {}}; }
    static Type nullable(Type t) { return {Kind::Nullable, std::make_shared<const Type>(std::move(t)), {}}; }
    static Type list(Type t) { return {Kind::List, std::make_shared<const Type>(std::move(t)), {}}; }
    static Type reference(std::string identity) { return {Kind::Reference, nullptr, std::move(identity)}; }
};

struct Field {
    std::string name;
    Type type;
    std::string documentation;
};

struct NamedType {
    enum class Shape { Object, Enumeration, Newtype };
    std::string name;
    std::string identity;         // name plus a fixed hash
    std::string source_location;  // where the host defines it
    std::string documentation;
    Shape shape = Shape::Object;
    std::vector<Field> fields;          // Object; Newtype: one unnamed field
    std::vector<std::string> variants;  // Enumeration: unit values in order
};

// Named types by identity.
using TypeCollection = std::map<std::string, NamedType>;

struct CommandResult {
    enum class Kind { Value, Pair };
    Kind kind = Kind::Value;
    Type success;
    Type error;  // Pair only
};

struct CommandDescription {
    std::string name;
    bool asynchronous = true;
    std::vector<std::pair<std::string, Type>> arguments;
    std::optional<CommandResult> result;
    std::string documentation;
    std::optional<std::string> deprecation;
};

// A named type of one shape, its identity being "name@hash"; no documentation yet.
NamedType named_object(std::string name, std::string hash, std::string location, std::vector<Field> fields);
NamedType named_enumeration(std::string name, std::string hash, std::string location,
                            std::vector<std::string> variants);

// Inserts `type` unless its identity is there already; gives a reference to it.
Type insert_named(TypeCollection& types, NamedType type);

}  // namespace pellory_host::typed_interface

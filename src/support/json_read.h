#pragma once
// Reading typed values out of parsed JSON, with mismatch descriptions in one style:
// "invalid type: integer `2`, expected a string", "missing field `level`",
// "unknown variant `debug`, expected one of `error`, `warn`", "invalid length 3, expected ...".

#include <algorithm>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected.h"

namespace support::json_read {

using Json = nlohmann::json;
template <class T>
using Result = support::Expected<T, std::string>;

// How a value is named in a mismatch: "string \"x\"", "integer `2`", "floating point `1.5`",
// "boolean `true`", "null", "sequence", "map".
std::string describe(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);
std::string invalid_length(size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view given, std::span<const std::string_view> names);

Result<std::string> read_string(const Json& value);
Result<bool> read_bool(const Json& value);
Result<double> read_f64(const Json& value);

// An enumeration without data: its name as a string, or an object with that name as its single
// key and null as the value. Answers the index of the name.
Result<size_t> read_unit_variant(const Json& value, std::span<const std::string_view> names);

// One field of a struct: its key, whether it must be present (an optional field that is absent
// or null is left as it is), and how to read it into the struct.
template <class T>
struct Field {
    std::string_view key;
    bool required;
    std::function<std::optional<std::string>(const Json&, T&)> read;  // error text or nullopt
};

// A struct from an object (other keys ignored; members read in the object's order, by name; a
// missing required field is reported after the fields present were read, in declaration order)
// or from an array holding exactly the fields in declaration order (read position by position).
// `repeated` names the keys that the object's text held more than once (the parsed object keeps
// one of each): a field among them is refused as a duplicate when its turn comes.
template <class T>
Result<T> read_struct(const Json& value, std::string_view name, const std::vector<Field<T>>& fields,
                      std::span<const std::string> repeated = {}) {
    T out{};
    if (value.is_object()) {
        // The members are visited as the object holds them (by name, byte-wise), so the first
        // ill-typed value in that order is the one reported.
        for (auto member = value.begin(); member != value.end(); ++member) {
            const std::string& key = member.key();
            auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.key == key; });
            if (field == fields.end()) continue;
            if (std::find(repeated.begin(), repeated.end(), key) != repeated.end())
                return support::unexpected(duplicate_field(key));
            if (!field->required && member->is_null()) continue;
            if (auto err = field->read(*member, out)) return support::unexpected(std::move(*err));
        }
        for (const auto& field : fields)
            if (field.required && !value.contains(field.key)) return support::unexpected(missing_field(field.key));
        return out;
    }
    if (value.is_array()) {
        const std::string expected = "struct " + std::string(name) + " with " + std::to_string(fields.size()) +
                                     (fields.size() == 1 ? " element" : " elements");
        // Position by position: a missing element or an ill-typed one, whichever comes first;
        // elements left over only once every field has its value.
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i == value.size()) return support::unexpected(invalid_length(value.size(), expected));
            if (!fields[i].required && value[i].is_null()) continue;
            if (auto err = fields[i].read(value[i], out)) return support::unexpected(std::move(*err));
        }
        if (value.size() > fields.size())
            return support::unexpected(invalid_length(value.size(), "fewer elements in array"));
        return out;
    }
    return support::unexpected(invalid_type(value, "struct " + std::string(name)));
}

// Field readers for the common member types.
template <class T, class M>
Field<T> string_field(std::string_view key, M T::*member) {
    return {key, true, [member](const Json& v, T& out) -> std::optional<std::string> {
                auto r = read_string(v);
                if (!r) return r.error();
                out.*member = std::move(r.value());
                return std::nullopt;
            }};
}
template <class T>
Field<T> optional_string_field(std::string_view key, std::optional<std::string> T::*member) {
    return {key, false, [member](const Json& v, T& out) -> std::optional<std::string> {
                auto r = read_string(v);
                if (!r) return r.error();
                out.*member = std::move(r.value());
                return std::nullopt;
            }};
}
template <class T>
Field<T> bool_field(std::string_view key, bool T::*member) {
    return {key, true, [member](const Json& v, T& out) -> std::optional<std::string> {
                auto r = read_bool(v);
                if (!r) return r.error();
                out.*member = r.value();
                return std::nullopt;
            }};
}
template <class T>
Field<T> optional_bool_field(std::string_view key, std::optional<bool> T::*member) {
    return {key, false, [member](const Json& v, T& out) -> std::optional<std::string> {
                auto r = read_bool(v);
                if (!r) return r.error();
                out.*member = r.value();
                return std::nullopt;
            }};
}
template <class T>
Field<T> f64_field(std::string_view key, double T::*member) {
    return {key, true, [member](const Json& v, T& out) -> std::optional<std::string> {
                auto r = read_f64(v);
                if (!r) return r.error();
                out.*member = r.value();
                return std::nullopt;
            }};
}

}  // namespace support::json_read

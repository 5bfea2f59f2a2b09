#include "support/json_read.h"

namespace support::json_read {

std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::string invalid_length(size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }
std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string unknown_variant(std::string_view given, std::span<const std::string_view> names) {
    std::string out = "unknown variant `" + std::string(given) + "`, expected ";
    if (names.size() == 1) return out + "`" + std::string(names[0]) + "`";
    out += "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += "`" + std::string(names[i]) + "`";
    }
    return out;
}

Result<std::string> read_string(const Json& value) {
    if (!value.is_string()) return support::unexpected(invalid_type(value, "a string"));
    return value.get<std::string>();
}

Result<bool> read_bool(const Json& value) {
    if (!value.is_boolean()) return support::unexpected(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

Result<double> read_f64(const Json& value) {
    if (!value.is_number()) return support::unexpected(invalid_type(value, "f64"));
    return value.get<double>();
}

Result<size_t> read_unit_variant(const Json& value, std::span<const std::string_view> names) {
    auto index_of = [&](std::string_view name) -> Result<size_t> {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        return support::unexpected(unknown_variant(name, names));
    };
    if (value.is_string()) return index_of(value.get_ref<const std::string&>());
    if (value.is_object()) {
        if (value.size() != 1) return support::unexpected("invalid value: map, expected map with a single key");
        auto it = value.begin();
        auto index = index_of(it.key());
        if (!index) return index;
        if (!it->is_null()) return support::unexpected(invalid_type(*it, "unit variant"));
        return index;
    }
    return support::unexpected(invalid_type(value, "string or map"));
}

}  // namespace support::json_read

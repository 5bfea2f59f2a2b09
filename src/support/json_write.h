#pragma once
// Writing JSON text by hand where the exact bytes matter, and writing JSON values for writers that
// refuse anything but UTF-8.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "support/utf8.h"

namespace support::json_write {

// Appends text as a quoted JSON string: quote, backslash and control characters escaped (the
// short escapes where JSON has one, \u00xx otherwise); every other byte, non-ASCII included, is
// copied as it is.
void write_string(std::string& out, std::string_view text);

// Whether every string and member name in the value is well-formed UTF-8.
template <class Json>
bool is_well_formed(const Json& value) {
    if (value.is_string()) return utf8::is_valid(value.template get_ref<const typename Json::string_t&>());
    if (value.is_array()) {
        for (const auto& element : value)
            if (!is_well_formed(element)) return false;
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!utf8::is_valid(it.key()) || !is_well_formed(it.value())) return false;
    }
    return true;
}

// Makes every string and member name in the value well-formed (utf8::well_formed). Two names
// that come out the same are one member then, the later one's value.
template <class Json>
void make_well_formed(Json& value) {
    if (value.is_string()) {
        auto& text = value.template get_ref<typename Json::string_t&>();
        if (!utf8::is_valid(text)) text = utf8::well_formed(text);
    } else if (value.is_array()) {
        for (auto& element : value) make_well_formed(element);
    } else if (value.is_object()) {
        bool names_well_formed = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            names_well_formed = names_well_formed && utf8::is_valid(it.key());
            make_well_formed(it.value());
        }
        if (names_well_formed) return;
        Json renamed = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            renamed[utf8::well_formed(it.key())] = std::move(it.value());
        value = std::move(renamed);
    }
}

// The compact text of a value for a writer that refuses anything but UTF-8, such as a service's
// JSON body: what a value read as the page reads it may hold (a surrogate code unit) is written
// well-formed, as make_well_formed does, so that writing never throws.
template <class Json>
std::string dump_well_formed(const Json& value) {
    if (is_well_formed(value)) return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    Json copy = value;
    make_well_formed(copy);
    return copy.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace support::json_write

#pragma once
// The strict JSON reader and a compact writer for companion messages. The reader keeps the
// position at which it stopped so that every rejection can name it; the writer escapes
// strings and formats numbers the one way the companion protocol expects.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json_reader.h"
#include "support/json_write.h"

namespace pellory_host::document_api::json_text {

using support::json_reader::kMaxDepth;
using support::json_reader::Members;
using support::json_reader::ParseError;
using support::json_reader::Reader;
using support::json_reader::Value;

// "message at line L column C" for an error of a reader over text.
std::string describe_error(std::string_view text, const ParseError& error);

// How the reader names a value it did not expect: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "a sequence", "a map".
std::string describe_found(const Value& value);

// Compact JSON: object members in ascending byte order of their names, strings escaped with
// the short escapes and \u00xx for other control characters, numbers in their shortest form.
void write_value(std::string& out, const Value& value);
using support::json_write::write_string;
// As write_string, for a text read as the page reads it: a surrogate code unit it keeps (three
// bytes, ED A0..BF xx) is written as its escape, so that the output is UTF-8 again.
void write_page_string(std::string& out, std::string_view text);
std::string to_text(const Value& value);

}  // namespace pellory_host::document_api::json_text

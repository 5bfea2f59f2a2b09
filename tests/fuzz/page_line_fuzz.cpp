// Any line a page may send: read or refused, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/page_line.h"
#include "support/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto line = shell::parse_page_line(std::string_view(reinterpret_cast<const char*>(data), size));
    if (line && line->kind == shell::PageLineKind::emit) {
        // The payload kept as text is one whole JSON value.
        support::json_reader::Reader reader(line->payload);
        support::json_reader::Value value;
        if (!reader.read_value(value, 1)) __builtin_trap();
        reader.skip_whitespace();
        if (!reader.at_end()) __builtin_trap();
    }
    return 0;
}

// Any line a page may send: read or refused, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/shell/page_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto line = shell::parse_page_line(std::string_view(reinterpret_cast<const char*>(data), size));
    if (line && line->kind == shell::PageLineKind::emit) (void)line->payload.dump();
    return 0;
}

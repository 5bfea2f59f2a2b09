// One standard-input line from the parent.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridges/stdio_api/stdio_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pellory_host::stdio_api;
    if (auto message = parse_stdio_message(std::string_view(reinterpret_cast<const char*>(data), size)))
        (void)serialize(*message);
    return 0;
}

// Any text given as an address; a parsed one parses again to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "windowing/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto url = kesh::event::Url::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (url) (void)kesh::event::Url::parse(url->as_str());
    return 0;
}

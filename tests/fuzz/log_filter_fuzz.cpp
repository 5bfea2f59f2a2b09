// A log filter value (up to the first NUL) and a record's target (the rest).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/log_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    auto nul = input.find('\0');
    std::string value = input.substr(0, nul);
    std::string target = nul == std::string::npos ? "pellory_host" : input.substr(nul + 1);
    auto filter = pellory_host::logging_setup::filter_from_env_value(value.c_str());
    for (auto level : {support::log::Level::Error, support::log::Level::Trace}) (void)filter.enabled(level, target);
    return 0;
}

#pragma once
// Names the calling thread after its job, as tools that list a process's threads show it.

#include <string_view>

namespace support {

// Names longer than the system allows (15 bytes) are cut.
void name_this_thread(std::string_view name);

}  // namespace support

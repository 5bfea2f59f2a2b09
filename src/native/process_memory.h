#pragma once
// The host's own memory figures for its process metrics.

#include <cstdint>

extern "C" {

// Writes, when `record` is not null, the resident size, the peak resident size and the
// private footprint of the calling process, in bytes, into record[0..2]. Answers 0 on success
// and 1 when the figures cannot be read (the record is then left as it was). Holds no state;
// safe from any thread.
std::int32_t get_process_memory_info(std::uint64_t* record);
}

namespace native {

// The same, read from a given status file in the format of /proc/<pid>/status.
std::int32_t read_process_memory_info(const char* status_path, std::uint64_t* record);

}  // namespace native
